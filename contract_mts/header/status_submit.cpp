// Submitting a draft contract: routed through the tendering product's
// workflow when it is installed, approved at once otherwise.
#include <string>

#include "contract_mts/header/contract.h"
#include "contract_mts/header/status_workflow.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

// What submission reads of the draft.
struct Draft {
  // 0 when CATEGORYID is null.
  int32_t category = 0;
  std::string currency;
  // Whether the supplier must also approve. Null or empty counts as not required.
  bool supplier_approval = false;
  // Can be true only when supplier approval is required, whatever BPAPPROVALLAST holds.
  bool supplier_last = false;
  std::string supplier_user;
  int32_t partner = 0;
};

// Null and Empty count as unset; anything else goes through ToBool.
bool FlagSet(const Variant& value) {
  return !value.IsNull() && !value.IsEmpty() && value.ToBool();
}

// Reads the header only while it is UnderDraft. No row, because the header is missing or not a
// draft, raises kHeaderNotInStatus before anything is routed.
Draft ReadDraft(db::Connection& connection, int32_t header_id) {
  auto sql = NewTextAccumulator();
  sql->Add("SELECT CURRENCYCODE, CATEGORYID , BUSINESSPARTNERID, ");
  sql->Add("SUPPLIERID, BPAPPROVALREQ, BPAPPROVALLAST FROM CONTRACTHEADER ");
  sql->Add(" WHERE CONTRACTHEADERID = " + db::SqlLong(header_id));
  sql->Add(" AND HEADERSTATUS = " + std::to_string(EContractHeaderStatus::UnderDraft));
  db::RecordsetPtr row = connection.Open(sql->Value());
  if (row->IsEOF()) Raise(kHeaderNotInStatus, HeaderNotInStatusText());
  Draft draft;
  const Variant category = row->Field("CATEGORYID");
  draft.category = category.IsNull() ? 0 : category.ToLong();
  const Variant currency = row->Field("CURRENCYCODE");
  draft.currency = currency.IsNull() ? std::string() : currency.ToString();
  draft.supplier_approval = FlagSet(row->Field("BPAPPROVALREQ"));
  draft.supplier_last = draft.supplier_approval && FlagSet(row->Field("BPAPPROVALLAST"));
  const Variant supplier = row->Field("SUPPLIERID");
  draft.supplier_user = supplier.IsNull() ? std::string() : supplier.ToString();
  // A draft without a partner has no partner users to ask for approval.
  const Variant partner = row->Field("BUSINESSPARTNERID");
  draft.partner = partner.IsNull() ? 0 : partner.ToLong();
  CloseRecordset(row);
  return draft;
}

// Returns "" when the answer is not an object, is empty, lacks RFQWORKFLOWGRPCODE or holds null
// there.
std::string WorkflowGroup(int32_t category) {
  ObjectPtr categories = GetComponent("NordeCategory.Category");
  const Variant fields = CallByName(
      categories, "GetCategoryFields",
      {Variant(category), Variant(SafeArray::FromList({Variant("RFQWORKFLOWGRPCODE")}))});
  const DictionaryPtr found = fields.IsObject() ? fields.As<Dictionary>() : nullptr;
  if (!found || found->Count() == 0 || !found->Exists(Variant("RFQWORKFLOWGRPCODE"))) return "";
  const Variant group = found->Item(Variant("RFQWORKFLOWGRPCODE"));
  return group.IsNull() ? std::string() : group.ToString();
}

// The users who approve for the supplier: the header's own supplier user,
// else every user of the partner.
Variant SupplierUsers(const Draft& draft) {
  // The check uses trimmed text, so an id of only spaces falls through to the partner's users.
  if (!TrimSpaces(draft.supplier_user).empty()) {
    return Variant(SafeArray::FromList({Variant(draft.supplier_user)}));
  }
  ObjectPtr users = GetComponent("MerexCommon.User");
  const Variant partner_users =
      CallByName(users, "GetBusinessPartnerUsers", {Variant(draft.partner)});
  // A partner with no users, or an answer that is not an array, raises kNoSupplierUsers and fails
  // the submission.
  if (!partner_users.IsArray() || partner_users.AsArray().empty()) {
    Raise(kNoSupplierUsers, std::string("Supplier approval ") +
                                "needed but no suppliers defined for this Business Partner.");
  }
  // The users are copied into a 0-based array whatever the answer's lower bound. Three users at
  // 1..3 become 0..2.
  SafeArray listed(0, partner_users.AsArray().Length() - 1);
  int32_t index = 0;
  for (const Variant& user : partner_users.AsArray().elements()) listed.At(index++) = user;
  return Variant(std::move(listed));
}

bool HasNorde() {
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  // Asks the configuration component whether the application named "Norde" is installed.
  return CallByName(configuration, "HasApplication", {Variant("Norde")}).ToBool();
}

}  // namespace

// Locks the header and reads it as a draft. When Norde is present, it routes the draft for
// document creation and chooses UnderApproval or Approved from the routing answer. It then writes
// the status only if the header is still a draft, moves the lines, and records cost reduction for
// a draft approved at once.
void Contract::SubmitContract(int32_t header_id) {
  Guard("TalvoContractMTS.Contract.SubmitContract", Votes::Yes, [&] {
    db::ConnectionPtr connection = GetTalvoConnection();
    // The header is locked before the draft is read, so the draft read stays the draft written.
    HoldHeaders(*connection, {header_id});
    const Draft draft = ReadDraft(*connection, header_id);

    // Without Norde a draft goes straight to Approved.
    int32_t status = EContractHeaderStatus::Approved;
    const bool norde = HasNorde();
    if (norde) {
      auto routing = Dictionary::Create();
      routing->Add(Variant("WORKFLOWGROUPCODE"), Variant(WorkflowGroup(draft.category)));
      routing->Add(Variant("CURRENCYCODE"), Variant(draft.currency));
      routing->Add(Variant("SUPPLIERAPPROVAL"), Variant(draft.supplier_approval));
      if (draft.supplier_approval) {
        routing->Add(Variant("SUPPLIERID"), SupplierUsers(draft));
        // The supplier approves first unless the header asks for it last.
        routing->Add(Variant("SUPPAPPRFIRST"), Variant(!draft.supplier_last));
      }
      routing->Add(Variant("APPROVALAMOUNT"), Variant(GetTotalLineAmount(header_id, connection)));
      ObjectPtr workflow = GetComponent("NordeWorkflow.MaintainWorkflow");
      // Sent with an empty user, the DocumentCreation entry type and a trailing true.
      VariantList args{Variant(std::string()),
                       Variant(header_id),
                       Variant(routing),
                       Variant(int32_t{ERoutingDocumentType::Contract}),
                       Variant(int32_t{ERoutingEntryType::DocumentCreation}),
                       Variant(true)};
      workflow->Invoke("RouteNext", args);
      // The routing dictionary is read back from the argument slot RouteNext may have replaced.
      const DictionaryPtr routed = args[2].AsDictionary();
      // UnderApproval only when the workflow reports ROUTEDFORAPPROVAL and it is set. A missing
      // key leaves the draft Approved.
      if (routed->Exists(Variant("ROUTEDFORAPPROVAL")) &&
          FlagSet(routed->Item(Variant("ROUTEDFORAPPROVAL")))) {
        status = EContractHeaderStatus::UnderApproval;
      }
    }
    // The draft is still a draft only if no other submission moved it
    // meanwhile: check and write in one statement, so a double submit
    // fails (and its routing rolls back) instead of routing twice.
    const int64_t moved = connection->Execute(
        "UPDATE CONTRACTHEADER SET HEADERSTATUS = " + std::to_string(status) +
        " WHERE CONTRACTHEADERID = " + db::SqlLong(header_id) +
        " AND HEADERSTATUS = " + std::to_string(EContractHeaderStatus::UnderDraft));
    // Zero rows means the header left UnderDraft after it was read. The raise fails the whole
    // guarded call.
    if (moved != 1) Raise(kHeaderNotInStatus, HeaderNotInStatusText());
    MoveLines({header_id}, status, connection);
    // A header routed for approval is not recorded here.
    if (norde && status == EContractHeaderStatus::Approved) {
      auto approved = Dictionary::Create();
      approved->Add(
          Variant(header_id),
          Variant(SafeArray::FromList({Variant(draft.category), Variant(draft.currency)})));
      UpdateCostReductionForContracts(approved);
    }
    VoteComplete();
    CloseConnection(connection);
  });
}

}  // namespace talvo::contract_mts
