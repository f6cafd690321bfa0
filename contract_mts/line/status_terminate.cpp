// Terminating Approved and Active lines.
#include <string>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_errors.h"
#include "contract_mts/line/line_values.h"
#include "contract_mts/line/status_documents.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {
namespace {}  // namespace

// Terminates those requested lines of the header that are Approved or Active.
// IdentifyErrorDocuments splits the requested ids by the query; the ids it refuses are reported in
// error_documents, and the ids actually terminated are returned as an array.
Variant ContractLine::TerminateContractLines(int32_t header_id, const Variant& line_ids,
                                             Variant& error_documents) {
  return Guard("TalvoContractMTS.ContractLine.TerminateContractLines", Votes::Yes, [&] {
    const LineIds requested = IdList(line_ids);
    auto sql = NewTextAccumulator();
    sql->Add("SELECT CONTRACTLINEID FROM CONTRACTLINE ");
    sql->Add(" WHERE CONTRACTHEADERID = " + db::SqlLong(header_id));
    sql->Add(" AND (LINESTATUS = " + std::to_string(EContractLineStatus::Approved) +
             " OR LINESTATUS = " + std::to_string(EContractLineStatus::Active) + ")");
    // remaining is taken before the IN filter is added, so it asks about every line of the header,
    // not only the requested ones. It runs only after the status change, so the lines just
    // terminated no longer count.
    const std::string remaining = sql->Value();
    sql->Add(" AND CONTRACTLINEID IN(" + SqlList(requested) + ")");
    db::ConnectionPtr connection = GetTalvoConnection();
    LineIds refused;
    const LineIds terminated =
        IdentifyErrorDocuments(sql->Value(), requested, *connection, refused);
    ReportRefused(error_documents, refused, kLineStatusDoesNotAllow);
    if (!terminated.empty()) {
      ChangeLineStatus(Variant(header_id), EContractLineStatus::Terminated, IdArray(terminated),
                       connection);
      // A contract with no Approved or Active line left is over: the
      // header follows its lines into Terminated.
      if (!CheckIfExistsWithSql(remaining, connection)) {
        // The header status is changed through the Contract component, which is handed this same
        // connection.
        ObjectPtr header = GetComponent("TalvoContractMTS.Contract");
        CallByName(header, "ChangeHeaderStatus",
                   {Variant(header_id), Variant(int32_t{EContractLineStatus::Terminated}),
                    ConnectionVariant(connection)});
      }
    }
    // The vote is cast before the connection is closed and the result is built.
    VoteComplete();
    CloseConnection(connection);
    return IdArray(terminated);
  });
}

}  // namespace talvo::contract_mts
