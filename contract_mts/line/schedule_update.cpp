// New quantities for a line's existing delivery schedules.
#include <map>
#include <string>

#include "contract_mts/line/contract_line.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {
namespace {

// A schedule's date to the second, as a key: a date given as text
// ("2026-03-31") and one given as a date value at midnight name the same
// schedule, and a stored date read back matches whatever the engine's
// internal form of it.
std::string DateKey(const Variant& date) {
  return date.ToDate().ToIso();
}

// Every date and quantity converted before the first row changes, so a
// value that is no date or number fails the call with nothing written.
std::map<std::string, double> NewQuantities(const Dictionary& schedules) {
  std::map<std::string, double> quantities;
  const SafeArray keys = schedules.Keys();
  for (const Variant& date : keys.elements()) {
    quantities[DateKey(date)] = schedules.Item(date).ToDouble();
  }
  return quantities;
}

}  // namespace

void ContractLine::UpdateDeliverySchedule(int32_t header_id, int32_t line_id,
                                          const DictionaryPtr& schedules) {
  Guard("TalvoContractMTS.ContractLine.UpdateDeliverySchedule", [&] {
    const std::map<std::string, double> quantities = NewQuantities(*schedules);
    auto sql = NewTextAccumulator();
    sql->Add("SELECT DELIVERYDATE, QUANTITY FROM CONTRACTDELSCHEDULE");
    sql->Add(" WHERE CONTRACTHEADERID=" + db::SqlLong(header_id));
    sql->Add(" AND CONTRACTLINEID=" + db::SqlLong(line_id));
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows =
        connection->Open(sql->Value(), db::CursorType::Static, db::LockType::BatchOptimistic);
    rows->Detach();
    for (; !rows->IsEOF(); rows->MoveNext()) {
      const Variant stored = rows->Field("DELIVERYDATE");
      if (stored.IsNull()) continue;  // no date, so no key names it
      const auto found = quantities.find(DateKey(stored));
      if (found != quantities.end()) rows->SetField("QUANTITY", Variant(found->second));
    }
    rows->Attach(connection);
    rows->UpdateBatch();
    CloseRecordset(rows);
    CloseConnection(connection);
  });
}

}  // namespace talvo::contract_mts
