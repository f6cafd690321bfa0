// Approving and rejecting contracts that await approval: the workflow
// decides whose turn it is, this file records the outcome.
#include <map>
#include <string>

#include "contract_mts/header/contract.h"
#include "contract_mts/header/status_workflow.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_mts {
namespace {

// Null or Empty becomes empty text, so a missing buyer or currency reads as "".
std::string Text(const Variant& value) {
  return value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
}

// The header fields approval needs, keyed by header id as a 32-bit value
// whatever kind the database delivered it in.
struct ApprovalFacts {
  // Buyer id as text; "" when the database holds none.
  std::string buyer;
  // 0 when ORIGIN is null or blank, so such a contract never counts as made from a quotation.
  int32_t origin = 0;
  // Held as a Variant, ready to go into the cost reduction pair unchanged.
  Variant category;
  Variant currency;
};

// Makes one call for all headers. The answer is a dictionary keyed by header id, each value an
// array in the requested column order: BUYERID, ORIGIN, CATEGORYID, CURRENCYCODE.
std::map<int32_t, ApprovalFacts> ReadApprovalFacts(const LineIds& header_ids) {
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  const Variant fields =
      CallByName(query, "getMultipleContractHeaderFields",
                 {IdArray(header_ids),
                  Variant(SafeArray::FromList({Variant("BUYERID"), Variant("ORIGIN"),
                                               Variant("CATEGORYID"), Variant("CURRENCYCODE")}))});
  std::map<int32_t, ApprovalFacts> facts;
  for (const auto& entry : fields.AsDictionary()->entries()) {
    const SafeArray& values = entry.value.AsArray();
    // Positions are taken from the array's lower bound, so 0-based and 1-based answers both work.
    // With lower bound 1, the buyer is at 1, origin at 2, category at 3 and currency at 4.
    const int32_t base = values.LBound();
    const Variant origin = values.At(base + 1);
    const Variant category = values.At(base + 2);
    // A contract without category reports category 0.
    facts[entry.key.ToLong()] = ApprovalFacts{
        Text(values.At(base)), origin.IsNull() || origin.IsBlank() ? 0 : origin.ToLong(),
        category.IsNull() || category.IsBlank() ? Variant(int32_t{0}) : Variant(category.ToLong()),
        Variant(Text(values.At(base + 3)))};
  }
  // A header absent from the answer is absent from the map. ApproveRouted then routes it with an
  // empty buyer and leaves it out of cost reduction.
  return facts;
}

// RouteNext for one contract; the routing dictionary as the workflow leaves
// it goes on to the next contract.
void Route(const ObjectPtr& workflow, const std::string& user, int32_t header_id,
           DictionaryPtr& routing, bool trailing_flag) {
  // Argument order is user, header id, routing dictionary, document type and entry type. The
  // routing dictionary goes in the third slot.
  VariantList args{Variant(user), Variant(header_id), Variant(routing),
                   Variant(int32_t{ERoutingDocumentType::Contract}),
                   Variant(int32_t{ERoutingEntryType::ContractApproval})};
  // Only rejection passes true, as an extra sixth argument; approval sends five.
  if (trailing_flag) args.push_back(Variant(true));
  workflow->Invoke("RouteNext", args);
  // RouteNext can replace the dictionary in its argument slot. Reading args[2] back makes the next
  // contract start from what the workflow left.
  routing = args[2].AsDictionary();
}

}  // namespace

LineIds Contract::ValidateCtrForRouting(const LineIds& header_ids, const std::string& user,
                                        Variant& others) {
  // The header ids, document type, user, entry type and others go to the workflow in one call for
  // the whole batch.
  return Guard("TalvoContractMTS.Contract.ValidateCtrForRouting", [&] {
    ObjectPtr workflow = GetComponent("NordeWorkflow.Workflow");
    VariantList args{IdArray(header_ids), Variant(int32_t{ERoutingDocumentType::Contract}),
                     Variant(user), Variant(int32_t{ERoutingEntryType::ContractApproval}), others};
    const Variant allowed = workflow->Invoke("IsUserCurrentRouterMultipleDocuments", args);
    // The workflow may fill or replace the fifth argument. It is copied back, and Decide reads its
    // keys as the headers whose user is not the current router.
    others = args[4];
    // An answer that is not an array means no header is allowed.
    return allowed.IsArray() ? IdList(allowed) : LineIds{};
  });
}

// Takes one query for the whole batch. A header with no row gets no entry, and a null buyer
// becomes "".
DictionaryPtr Contract::GetBuyers(const LineIds& header_ids) {
  return Guard("TalvoContractMTS.Contract.GetBuyers", [&] {
    auto sql = NewTextAccumulator();
    sql->Add("SELECT CONTRACTHEADERID, BUYERID FROM CONTRACTHEADER");
    sql->Add(" WHERE CONTRACTHEADERID IN( " + SqlList(header_ids) + " )");
    sql->Add(" ORDER BY CONTRACTHEADERID");
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql->Value());
    auto buyers = Dictionary::Create();
    for (; !rows->IsEOF(); rows->MoveNext()) {
      // Keyed as 32-bit values, so that a lookup by header id finds the
      // buyer whatever integer kind the engine delivered.
      buyers->SetItem(Variant(rows->Field(0).ToLong()), Variant(Text(rows->Field(1))));
    }
    // The recordset and connection are closed before the dictionary is returned.
    CloseRecordset(rows);
    CloseConnection(connection);
    return buyers;
  });
}

Variant Contract::ApproveContract(const Variant& header_ids, const std::string& user,
                                  bool user_is_supplier, Variant& error_documents) {
  // Approval and rejection share Decide and differ only in the flag, which also goes to the
  // workflow as APPROVAL.
  return Decide("TalvoContractMTS.Contract.ApproveContract", true, header_ids, user,
                user_is_supplier, error_documents);
}

Variant Contract::RejectContract(const Variant& header_ids, const std::string& user,
                                 bool user_is_supplier, Variant& error_documents) {
  return Decide("TalvoContractMTS.Contract.RejectContract", false, header_ids, user,
                user_is_supplier, error_documents);
}

// Resolves the ids, then locks them, then keeps those under approval. It reports the others, keeps
// only headers the user currently routes, and routes each. On approval, ApproveRouted moves only
// headers with no router left. On rejection, every routed header is rejected with its lines. The
// answer is the routed ids in the caller's order.
Variant Contract::Decide(const char* source, bool approve, const Variant& header_ids,
                         const std::string& user, bool user_is_supplier, Variant& error_documents) {
  return Guard(source, Votes::Yes, [&]() -> Variant {
    const LineIds requested = HeaderIds(header_ids);
    db::ConnectionPtr connection = GetTalvoConnection();
    // Locking before the status query keeps the status read here unchanged until it is written
    // below.
    HoldHeaders(*connection, requested);
    auto sql = NewTextAccumulator();
    sql->Add("SELECT CONTRACTHEADERID FROM CONTRACTHEADER ");
    sql->Add(" WHERE CONTRACTHEADERID IN( " + SqlList(requested) + ")");
    sql->Add(" AND HEADERSTATUS = " + std::to_string(EContractHeaderStatus::UnderApproval));
    LineIds refused;
    // Headers set apart in refused, those not under approval, are reported with
    // kHeaderNotInStatus. pending keeps the caller's order whatever order rows come in.
    const LineIds pending = InRequestedOrder(
        requested, IdentifyErrorDocuments(sql->Value(), requested, *connection, refused));
    ReportRefused(error_documents, refused, kHeaderNotInStatus);

    LineIds routed;
    if (!pending.empty()) {
      // Starts empty; ValidateCtrForRouting fills it through its others argument.
      Variant not_router = Variant(Dictionary::Create());
      routed = InRequestedOrder(pending, ValidateCtrForRouting(pending, user, not_router));
      for (const auto& entry : not_router.AsDictionary()->entries()) {
        DictionaryPtr report = ErrorDocuments(error_documents, false);
        const Variant key(entry.key.ToLong());
        // An existing report for the header is kept, so each header keeps its first error.
        if (!report->Exists(key)) report->Add(key, Variant(kNotCurrentRouter));
      }
    }
    if (!routed.empty()) {
      ObjectPtr workflow = GetComponent("NordeWorkflow.MaintainWorkflow");
      DictionaryPtr routing = Dictionary::Create();
      routing->Add(Variant("APPROVAL"), Variant(approve));
      routing->Add(Variant("SUPPLIERACTION"), Variant(user_is_supplier));
      // Placeholder; each contract's own buyer replaces it before routing.
      routing->Add(Variant("BUYERID"), Variant(std::string()));
      if (approve) {
        ApproveRouted(routed, user, workflow, routing, connection);
      } else {
        // Buyers are read once for all routed headers rather than once per header.
        const DictionaryPtr buyers = GetBuyers(routed);
        for (int32_t header_id : routed) {
          // Each contract is routed with its own buyer (none: empty text).
          routing->SetItem(Variant("BUYERID"), buyers->Exists(Variant(header_id))
                                                   ? buyers->Item(Variant(header_id))
                                                   : Variant(std::string()));
          Route(workflow, user, header_id, routing, true);
        }
        // Rejection does not ask MoreRoutersLeftForOperation, so every routed header is rejected
        // at once together with its lines.
        ChangeHeaderStatus(IdArray(routed), EContractHeaderStatus::Rejected, connection);
        MoveLines(routed, EContractHeaderStatus::Rejected, connection);
      }
    }
    // VoteComplete is reached only when nothing above raised inside the guard.
    VoteComplete();
    CloseConnection(connection);
    // On approval this includes headers that were routed but still wait for further routers.
    return IdArray(routed);
  });
}

// Routes each header in order, then asks whether routers remain. A header with none left is
// approved, and if it came from a quotation it is queued for cost reduction. With routed [5, 7],
// where 5 still has a router, only 7 is approved and moved.
void Contract::ApproveRouted(const LineIds& routed, const std::string& user,
                             const ObjectPtr& workflow, DictionaryPtr& routing,
                             const db::ConnectionPtr& connection) {
  const std::map<int32_t, ApprovalFacts> facts = ReadApprovalFacts(routed);
  ObjectPtr routers = GetComponent("NordeWorkflow.Workflow");
  LineIds approved;
  auto cost_reduction = Dictionary::Create();
  for (int32_t header_id : routed) {
    const auto found = facts.find(header_id);
    routing->SetItem(Variant("BUYERID"),
                     Variant(found == facts.end() ? std::string() : found->second.buyer));
    Route(workflow, user, header_id, routing, false);
    const bool more =
        CallByName(routers, "MoreRoutersLeftForOperation",
                   {Variant(header_id), Variant(int32_t{ERoutingDocumentType::Contract}),
                    Variant(int32_t{ERoutingEntryType::ContractApproval})})
            .ToBool();
    // Still waiting for other routers: it stays under approval and is neither moved nor reported.
    if (more) continue;
    approved.push_back(header_id);
    // Only contracts made from a quotation are reported: the tendering
    // product tracks cost reduction against its quotations, and a bid's
    // lines reach the report only on a contract made from a quotation.
    if (found != facts.end() && found->second.origin == EContractOrigin::Quotation) {
      // The value is the [category, currency] pair that UpdateCostReductionForContracts reads for
      // each header.
      cost_reduction->Add(
          Variant(header_id),
          Variant(SafeArray::FromList({found->second.category, found->second.currency})));
    }
  }
  // Status and lines change only for headers with no router left, on the caller's connection.
  if (!approved.empty()) {
    ChangeHeaderStatus(IdArray(approved), EContractHeaderStatus::Approved, connection);
    MoveLines(approved, EContractHeaderStatus::Approved, connection);
  }
  if (cost_reduction->Count() > 0) UpdateCostReductionForContracts(cost_reduction);
}

}  // namespace talvo::contract_mts
