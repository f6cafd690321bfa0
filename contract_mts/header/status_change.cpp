// Writing one status to contract headers.
#include <string>

#include "contract_mts/header/contract.h"
#include "contract_mts/header/status_workflow.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

void Contract::ChangeHeaderStatus(const Variant& header_ids, int32_t header_status,
                                  db::ConnectionPtr connection) {
  Guard("TalvoContractMTS.Contract.ChangeHeaderStatus", Votes::Yes, [&] {
    const LineIds headers = HeaderIds(header_ids);
    const std::string status = std::to_string(header_status);
    auto sql = NewTextAccumulator();
    sql->Add(" UPDATE CONTRACTHEADER SET HEADERSTATUS = " + status);
    sql->Add(" WHERE CONTRACTHEADERID IN (" + SqlList(headers) + ")");
    // Headers already in the status keep their row untouched.
    sql->Add(" AND HEADERSTATUS <> " + status);
    ExecuteOnCallersOrOwnConnection(sql->Value(), connection);
    VoteComplete();
  });
}

}  // namespace talvo::contract_mts
