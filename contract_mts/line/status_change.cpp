// Writing one status to lines of one or more contracts.
#include <string>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/status_documents.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

void ContractLine::ChangeLineStatus(const Variant& header_ids, int32_t line_status,
                                    const Variant& line_ids, db::ConnectionPtr connection) {
  Guard("TalvoContractMTS.ContractLine.ChangeLineStatus", Votes::Yes, [&] {
    // A single header is taken as a list of one: the header operations
    // move the lines of the header they work on.
    const LineIds headers =
        header_ids.IsArray() ? IdList(header_ids) : LineIds{header_ids.ToLong()};
    const std::string status = std::to_string(line_status);
    auto sql = NewTextAccumulator();
    sql->Add(" UPDATE CONTRACTLINE SET LINESTATUS = " + status);
    sql->Add(" WHERE CONTRACTHEADERID IN (" + SqlList(headers) + ")");
    // Lines already in the target status keep their row untouched.
    sql->Add(" AND LINESTATUS <> " + status);
    if (line_ids.IsArray()) sql->Add(" AND CONTRACTLINEID IN ( " + SqlList(IdList(line_ids)) + ")");
    ExecuteOnCallersOrOwnConnection(sql->Value(), connection);
    VoteComplete();
  });
}

}  // namespace talvo::contract_mts
