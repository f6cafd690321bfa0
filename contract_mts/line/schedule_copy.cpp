// Copying the delivery schedules of lines to other lines (copies of lines
// and contracts).
#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_values.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

// For every mapped pair, one INSERT ... SELECT on the caller's connection copies the source line's
// schedule rows, with their date and quantity, from source_header_id to the target line under
// target_header_id; an empty or non-array map copies nothing.
void ContractLine::CopyDeliverySchedules(int32_t source_header_id, int32_t target_header_id,
                                         const Variant& line_map,
                                         const db::ConnectionPtr& connection) {
  Guard("TalvoContractMTS.ContractLine.CopyDeliverySchedules", [&] {
    if (!connection) Raise(err::kObjectRequired, "Object required: a connection");
    if (!line_map.IsArray() || line_map.AsArray().empty()) return;
    const SafeArray& pairs = line_map.AsArray();
    auto sql = NewTextAccumulator();
    // Row 0 of each column is the source line and row 1 its target; a blank or 0 target skips the
    // pair, so a column (4, 0) copies nothing.
    for (int32_t j : pairs.Indexes(2)) {
      const Variant& target_line = pairs.At(1, j);
      // A source line that was not copied has no target to carry its
      // schedules.
      if (target_line.IsBlank() || !Differs(target_line, Variant(int32_t{0}))) continue;
      sql->Add("INSERT INTO CONTRACTDELSCHEDULE ");
      sql->Add("(CONTRACTHEADERID, CONTRACTLINEID, DELIVERYDATE, QUANTITY) ");
      sql->Add("( SELECT " + db::SqlLong(target_header_id) + "," +
               db::SqlLong(target_line.ToLong()) + ", DELIVERYDATE, QUANTITY FROM " +
               "CONTRACTDELSCHEDULE WHERE CONTRACTHEADERID=" + db::SqlLong(source_header_id) +
               " AND CONTRACTLINEID = " + db::SqlLong(pairs.At(0, j).ToLong()) + ")");
      connection->Execute(sql->Value());
      // Emptying the accumulator keeps the next pair's statement from carrying this one's text.
      sql->Reset();
    }
  });
}

}  // namespace talvo::contract_mts
