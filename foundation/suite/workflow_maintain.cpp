// NordeWorkflow.MaintainWorkflow: laying out and advancing routes.
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/suite/workflow.h"
#include "foundation/suite/workflow_routing.h"
#include "foundation/values/date_time.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::suite {
namespace {

// Source named in every failure this component raises through Refuse.
constexpr const char* kSource = "NordeWorkflow.MaintainWorkflow";

// A text argument; blank (Empty, Null, blanks) is the empty text.
std::string TextArgument(const Variant& value) {
  return value.IsBlank() ? std::string() : value.ToString();
}

[[noreturn]] void Refuse(const std::string& why) {
  throw Failure(err::kInvalidProcedureCall, kSource, why);
}

// A missing key reads as Empty, so Flag and the callers treat an absent entry like a blank one.
Variant Entry(const Dictionary& routing, const char* key) {
  return routing.Exists(Variant(key)) ? routing.Item(Variant(key)) : Variant();
}

// Empty or Null counts as false before ToBool is asked, so an absent SUPPAPPRFIRST puts the
// supplier step last.
bool Flag(const Dictionary& routing, const char* key) {
  const Variant value = Entry(routing, key);
  return !value.IsEmpty() && !value.IsNull() && value.ToBool();
}

// The group's approvers whose threshold the amount reaches, in sequence.
std::vector<routing::Step> ChainFor(db::Connection& connection, const std::string& group,
                                    double amount) {
  // Each approver's MINAMOUNT is compared with the amount, and a NULL threshold admits every
  // amount. E.g. approver A at sequence 1 with no minimum and B at 2 with 50000: an amount of
  // 20000 yields A alone, and 50000 yields A then B.
  auto sql = NewTextAccumulator();
  sql->Add("SELECT USERID FROM NORDEAPPROVER WHERE WORKFLOWGROUPCODE = " + db::SqlString(group));
  sql->Add(" AND (MINAMOUNT IS NULL OR MINAMOUNT <= " + db::SqlDouble(amount) + ")");
  sql->Add(" ORDER BY SEQUENCENO");
  std::vector<routing::Step> steps;
  db::RecordsetPtr rows = connection.Open(sql->Value());
  for (; !rows->IsEOF(); rows->MoveNext()) {
    // Each approver becomes its own non-supplier step with one user, so the chain is walked one
    // approver at a time.
    steps.push_back(routing::Step{{rows->Field(0).ToString()}, false});
  }
  CloseRecordset(rows);
  return steps;
}

// The supplier's step: every user given in SUPPLIERID (an array or one).
routing::Step SupplierStep(const Dictionary& routing) {
  routing::Step step;
  step.supplier = true;
  const Variant users = Entry(routing, "SUPPLIERID");
  if (users.IsArray()) {
    for (const Variant& user : users.AsArray().elements()) {
      // Blank entries are skipped and names are trimmed; WriteRoute later drops case-insensitive
      // duplicates within the step.
      if (!user.IsBlank()) step.users.push_back(std::string(TrimSpaces(user.ToString())));
    }
  } else if (!users.IsBlank()) {
    step.users.push_back(std::string(TrimSpaces(users.ToString())));
  }
  // Supplier approval with no user is refused rather than writing a step that has no rows.
  if (step.users.empty()) Refuse("Supplier approval is asked for but SUPPLIERID names no user");
  return step;
}

void RouteCreation(db::Connection& connection, int32_t document_type, int32_t document_id,
                   Dictionary& routing) {
  const Variant group = Entry(routing, "WORKFLOWGROUPCODE");
  const Variant amount = Entry(routing, "APPROVALAMOUNT");
  // A blank amount counts as 0, so only approvers whose MINAMOUNT is NULL or at most 0 are chosen.
  std::vector<routing::Step> steps = ChainFor(
      connection, group.IsBlank() ? std::string() : std::string(TrimSpaces(group.ToString())),
      amount.IsBlank() ? 0.0 : amount.ToDouble());
  if (Flag(routing, "SUPPLIERAPPROVAL")) {
    routing::Step supplier = SupplierStep(routing);
    // With SUPPAPPRFIRST the supplier's users form step 1 and the approvers follow from step 2;
    // otherwise the supplier step is numbered after the last approver.
    if (Flag(routing, "SUPPAPPRFIRST")) {
      steps.insert(steps.begin(), std::move(supplier));
    } else {
      steps.push_back(std::move(supplier));
    }
  }
  routing::WriteRoute(connection, document_type, document_id, steps);
  // Written back into the caller's dictionary, which the method table passes by reference. It is
  // false when no approver qualified and no supplier step was asked for, and the document is then
  // left without a route.
  routing.SetItem(Variant("ROUTEDFORAPPROVAL"), Variant(!steps.empty()));
}

void RouteDecision(db::Connection& connection, const std::string& user, int32_t document_type,
                   int32_t document_id, const Dictionary& routing) {
  // Only the lowest pending step can be decided; 0 means every step is decided or there is no
  // route.
  const int32_t step_no = routing::CurrentStep(connection, document_type, document_id);
  if (step_no == 0) {
    Refuse("Document " + std::to_string(document_id) + " awaits no approval");
  }
  const routing::Step step = routing::ReadStep(connection, document_type, document_id, step_no);
  bool router = false;
  // Users are matched without regard to case; RouteNext has already trimmed the caller's name.
  for (const std::string& name : step.users) router = router || EqualsNoCase(name, user);
  if (!router) {
    Refuse("User '" + user + "' is not the current router of document " +
           std::to_string(document_id));
  }
  // The supplier's pages act only for the supplier's step, the buyer's
  // only for the buyers' steps.
  if (Flag(routing, "SUPPLIERACTION") != step.supplier) {
    Refuse(step.supplier ? "The current step of document " + std::to_string(document_id) +
                               " is the supplier's"
                         : "A supplier cannot act for the buyers' step of document " +
                               std::to_string(document_id));
  }
  // Anything but a true APPROVAL, an absent one included, is a rejection.
  const bool approve = Flag(routing, "APPROVAL");
  const std::string of_document = routing::OfDocument(document_type, document_id);
  auto sql = NewTextAccumulator();
  sql->Add("UPDATE NORDEROUTING SET STEPSTATUS = ");
  sql->Add(db::SqlLong(approve ? routing::kApproved : routing::kRejected));
  sql->Add(", ACTEDBY = " + db::SqlString(user) + ", ACTEDON = " + db::SqlDate(Clock::Now()));
  // Every user row of the step is marked, so one router's decision settles the step for all its
  // users, and CurrentStep moves on to the next step.
  sql->Add(" WHERE " + of_document + " AND STEPNO = " + db::SqlLong(step_no));
  connection.Execute(sql->Value());
  // The decided step is no longer pending, so only later steps are withdrawn, and CurrentStep then
  // finds none.
  if (!approve) {
    connection.Execute("UPDATE NORDEROUTING SET STEPSTATUS = " + db::SqlLong(routing::kWithdrawn) +
                       " WHERE " + of_document +
                       " AND STEPSTATUS = " + db::SqlLong(routing::kPending));
  }
}

}  // namespace

void MaintainWorkflow::RouteNext(const std::string& user, int32_t document_id,
                                 const DictionaryPtr& routing, int32_t document_type,
                                 int32_t entry_type, const Variant&) {
  // A null dictionary is refused before any connection is opened.
  if (!routing) Refuse("RouteNext needs a routing dictionary");
  db::ConnectionPtr connection = GetTalvoConnection();
  // One route changes at a time: a second approval of the same step waits
  // and then finds the step decided.
  db::LockRowsForUpdate(*connection, "NORDEROUTING",
                        routing::OfDocument(document_type, document_id), "STEPNO, USERID");
  // Any entry type other than creation (6) and contract approval (5) is refused after the lock is
  // taken.
  if (entry_type == ERoutingEntryType::DocumentCreation) {
    RouteCreation(*connection, document_type, document_id, *routing);
  } else if (entry_type == ERoutingEntryType::ContractApproval) {
    RouteDecision(*connection, std::string(TrimSpaces(user)), document_type, document_id, *routing);
  } else {
    Refuse("Routing entry type " + std::to_string(entry_type) + " is not supported");
  }
  CloseConnection(connection);
}

// Removes every step and user row of the document, decided or not; the approver chains in
// NORDEAPPROVER are untouched.
void MaintainWorkflow::DeleteRoutingInfo(int32_t document_type, int32_t document_id) {
  db::ConnectionPtr connection = GetTalvoConnection();
  connection->Execute("DELETE FROM NORDEROUTING WHERE " +
                      routing::OfDocument(document_type, document_id));
  CloseConnection(connection);
}

void MaintainWorkflow::SetApprover(const std::string& group_code, int32_t sequence_no,
                                   const std::string& user, const Variant& minimum_amount) {
  if (IsBlankText(user)) Refuse("An approver needs a user");
  const std::string group = std::string(TrimSpaces(group_code));
  // A missing or blank minimum is stored as NULL, which ChainFor treats as admitting every amount.
  const std::string minimum = minimum_amount.IsMissing() || minimum_amount.IsBlank()
                                  ? "NULL"
                                  : db::SqlDouble(minimum_amount.ToDouble());
  db::ConnectionPtr connection = GetTalvoConnection();
  // The approver already at this group and sequence is removed first, which makes the call a
  // replace; DeleteApprover trims the group again, leaving the trimmed text unchanged.
  DeleteApprover(group, sequence_no);
  connection->Execute(
      "INSERT INTO NORDEAPPROVER (WORKFLOWGROUPCODE, SEQUENCENO, USERID, MINAMOUNT) VALUES (" +
      db::SqlString(group) + ", " + db::SqlLong(sequence_no) + ", " +
      db::SqlString(std::string(TrimSpaces(user))) + ", " + minimum + ")");
  CloseConnection(connection);
}

void MaintainWorkflow::DeleteApprover(const std::string& group_code, int32_t sequence_no) {
  db::ConnectionPtr connection = GetTalvoConnection();
  connection->Execute("DELETE FROM NORDEAPPROVER WHERE WORKFLOWGROUPCODE = " +
                      db::SqlString(std::string(TrimSpaces(group_code))) +
                      " AND SEQUENCENO = " + db::SqlLong(sequence_no));
  CloseConnection(connection);
}

const MethodTable& MaintainWorkflow::Methods() const {
  static const MethodTable table = [] {
    using Self = MaintainWorkflow;
    MethodTable t;
    // RouteNext takes its routing dictionary by reference, so ROUTEDFORAPPROVAL set on creation
    // reaches the caller; userId goes through TextArgument, so a Null user becomes the empty text
    // before trimming.
    t.Add<Self>("RouteNext", 5,
                {"userId", "documentId", ByRef("routing"), "documentType", "entryType", "notify"},
                [](Self& self, Arguments& a) {
                  self.RouteNext(TextArgument(a[0]), a[1].ToLong(), a[2].AsDictionary(),
                                 a[3].ToLong(), a[4].ToLong(), a[5]);
                  return Variant();
                });
    t.Add<Self>("DeleteRoutingInfo", 2, {"documentType", "documentId"},
                [](Self& self, Arguments& a) {
                  self.DeleteRoutingInfo(a[0].ToLong(), a[1].ToLong());
                  return Variant();
                });
    t.Add<Self>("SetApprover", 3, {"groupCode", "sequenceNo", "userId", "minimumAmount"},
                [](Self& self, Arguments& a) {
                  self.SetApprover(TextArgument(a[0]), a[1].ToLong(), a[2].ToString(), a[3]);
                  return Variant();
                });
    t.Add<Self>("DeleteApprover", 2, {"groupCode", "sequenceNo"}, [](Self& self, Arguments& a) {
      self.DeleteApprover(TextArgument(a[0]), a[1].ToLong());
      return Variant();
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
