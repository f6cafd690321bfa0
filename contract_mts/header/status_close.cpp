// Resetting rejected contracts to draft and terminating approved or active
// ones: header and lines move together and the contract's alerts expire.
#include <string>

#include "contract_mts/header/contract.h"
#include "contract_mts/header/status_workflow.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

Variant Contract::ResetContract(const Variant& header_ids, Variant& error_documents) {
  const std::string condition =
      " AND HEADERSTATUS = " + std::to_string(EContractHeaderStatus::Rejected);
  // The condition is appended as it stands to MoveBatch's query, so it begins with " AND". Its
  // pointer stays valid because `condition` outlives this synchronous call.
  return MoveBatch("TalvoContractMTS.Contract.ResetContract", condition.c_str(),
                   EContractHeaderStatus::UnderDraft, header_ids, error_documents);
}

Variant Contract::TerminateContract(const Variant& header_ids, Variant& error_documents) {
  const std::string condition =
      " AND (HEADERSTATUS = " + std::to_string(EContractHeaderStatus::Approved) +
      " OR HEADERSTATUS = " + std::to_string(EContractHeaderStatus::Active) + ")";
  // Approved and Active headers both qualify. The parentheses keep the OR inside the AND that
  // joins it to MoveBatch's WHERE clause.
  return MoveBatch("TalvoContractMTS.Contract.TerminateContract", condition.c_str(),
                   EContractHeaderStatus::Terminated, header_ids, error_documents);
}

Variant Contract::MoveBatch(const char* source, const char* condition, int32_t status,
                            const Variant& header_ids, Variant& error_documents) {
  return Guard(source, Votes::Yes, [&] {
    const LineIds requested = HeaderIds(header_ids);
    db::ConnectionPtr connection = GetTalvoConnection();
    // The headers are held before their statuses are read. That way the status that decides each
    // move is the one the writes below act on.
    HoldHeaders(*connection, requested);
    auto sql = NewTextAccumulator();
    sql->Add("SELECT CONTRACTHEADERID FROM CONTRACTHEADER ");
    sql->Add(" WHERE CONTRACTHEADERID IN( " + SqlList(requested) + ")");
    sql->Add(condition);
    LineIds refused;
    // Headers the status query returns are moved in the caller's order. The rest go to `refused`
    // and are reported under kHeaderNotInStatus.
    const LineIds moving = InRequestedOrder(
        requested, IdentifyErrorDocuments(sql->Value(), requested, *connection, refused));
    ReportRefused(error_documents, refused, kHeaderNotInStatus);
    // Header, lines and alerts change together only when some header qualifies. An empty batch
    // still votes complete and returns an empty array.
    if (!moving.empty()) {
      ChangeHeaderStatus(IdArray(moving), status, connection);
      MoveLines(moving, status, connection);
      ExpireContractAlerts(moving);
    }
    VoteComplete();
    CloseConnection(connection);
    return IdArray(moving);
  });
}

}  // namespace talvo::contract_mts
