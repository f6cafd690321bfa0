// Writing one status to contract headers.
#include <string>

#include "contract_mts/header/contract.h"
#include "contract_mts/header/status_workflow.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

void Contract::ChangeHeaderStatus(const Variant& header_ids, int32_t header_status,
                                  db::ConnectionPtr connection) {
  const bool own_connection = !connection;
  Guard("TalvoContractMTS.Contract.ChangeHeaderStatus", Votes::Yes, [&] {
    const LineIds headers = HeaderIds(header_ids);
    const std::string status = std::to_string(header_status);
    auto sql = NewTextAccumulator();
    sql->Add(" UPDATE CONTRACTHEADER SET HEADERSTATUS = " + status);
    sql->Add(" WHERE CONTRACTHEADERID IN (" + SqlList(headers) + ")");
    // Headers already in the status keep their row untouched.
    sql->Add(" AND HEADERSTATUS <> " + status);
    db::ConnectionPtr used = own_connection ? GetTalvoConnection() : connection;
    try {
      used->Execute(sql->Value());
    } catch (...) {
      // The caller's connection stays the caller's, on the failure path too.
      if (own_connection) CloseConnection(used);
      throw;
    }
    VoteComplete();
    if (own_connection) CloseConnection(used);
  });
}

}  // namespace talvo::contract_mts
