// Deleting a line's delivery schedules by date.
#include <string>

#include "contract_mts/line/contract_line.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

void ContractLine::DeleteDeliverySchedule(int32_t header_id, int32_t line_id,
                                          const Variant& delivery_dates) {
  Guard("TalvoContractMTS.ContractLine.DeleteDeliverySchedule", [&] {
    // Every element is read as a date before the statement is sent.  An
    // array without elements gives an empty IN list, which the statement
    // refuses: a caller's lost list is not "nothing to delete".
    std::string dates;
    for (const Variant& date : delivery_dates.AsArray().elements()) {
      dates += (dates.empty() ? "" : ",") + db::SqlDate(date.ToDate());
    }
    auto sql = NewTextAccumulator();
    sql->Add("DELETE FROM CONTRACTDELSCHEDULE");
    sql->Add(" WHERE CONTRACTHEADERID=" + db::SqlLong(header_id));
    sql->Add(" AND CONTRACTLINEID=" + db::SqlLong(line_id));
    sql->Add(" AND DELIVERYDATE IN(" + dates + ") ");
    db::ConnectionPtr connection = GetTalvoConnection();
    connection->Execute(sql->Value());
    CloseConnection(connection);
  });
}

}  // namespace talvo::contract_mts
