// Tiers and delivery schedules of lines made from a quotation: one row per
// quotation row whose line was written, in one batch on the caller's
// connection.
#include <initializer_list>
#include <string>
#include <utility>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_values.h"
#include "contract_mts/line/quotation_input.h"
#include "foundation/data_access/lib_data_access.h"

namespace talvo::contract_mts {
namespace {

// A column of the written row and the quotation field it takes (field 0
// is a constant the caller gives: DISCAMOUNT of discount tiers).
struct TierColumn {
  const char* column;
  int32_t field;
};

void WriteQuotationRows(const char* table_name, const char* input_key,
                        std::initializer_list<TierColumn> columns, int32_t header_id,
                        const Variant& line_map, const Variant& table,
                        const db::ConnectionPtr& connection,
                        std::initializer_list<std::pair<const char*, Variant>> constants = {}) {
  if (!connection) Raise(err::kObjectRequired, "Object required: a connection");
  const SafeArray& rows = FieldTable(table, input_key, 1, 3);
  const DictionaryPtr map = line_map.AsDictionary();
  db::RecordsetPtr added =
      connection->Open("SELECT * FROM " + std::string(table_name) + " WHERE 0=1",
                       db::CursorType::Static, db::LockType::BatchOptimistic);
  added->Detach();
  for (int32_t i : rows.Indexes(2)) {
    const int32_t line_id = MappedLine(*map, rows.At(1, i));
    // The quotation row's line was refused (or is unknown): nothing to
    // hang the row on.
    if (line_id == 0) continue;
    added->AddNew();
    added->SetField("CONTRACTHEADERID", Variant(header_id));
    added->SetField("CONTRACTLINEID", Variant(line_id));
    for (const TierColumn& column : columns) {
      added->SetField(column.column, BlankToNull(rows.At(column.field, i)));
    }
    for (const auto& [column, value] : constants) added->SetField(column, value);
  }
  added->Attach(connection);
  added->UpdateBatch();
  CloseRecordset(added);
}

// Empty, or anything but an array: the quotation has no such rows.
bool NoRows(const Variant& table) {
  return !table.IsArray() || table.AsArray().empty();
}

}  // namespace

void ContractLine::AddPriceBreakUpsFromQtn(int32_t header_id, const Variant& line_map,
                                           const Variant& table,
                                           const db::ConnectionPtr& connection) {
  Guard("TalvoContractMTS.ContractLine.AddPriceBreakUpsFromQtn", Votes::Yes, [&] {
    if (!NoRows(table)) {
      WriteQuotationRows("CONTRACTPRICE", "PRICEBREAKUP", {{"QUANTITY", 2}, {"PRICE", 3}},
                         header_id, line_map, table, connection);
    }
    VoteComplete();
  });
}

void ContractLine::AddDiscBreakUpsFromQtn(int32_t header_id, const Variant& line_map,
                                          const Variant& table,
                                          const db::ConnectionPtr& connection) {
  Guard("TalvoContractMTS.ContractLine.AddDiscBreakUpsFromQtn", Votes::Yes, [&] {
    if (!NoRows(table)) {
      // A quotation tier gives a percentage only; its amount is 0, as for
      // tiers added by hand, so that the tier evaluation never meets NULL.
      WriteQuotationRows("CONTRACTDISCOUNT", "DISCOUNTBREAKUP", {{"QUANTITY", 2}, {"DISCPERC", 3}},
                         header_id, line_map, table, connection, {{"DISCAMOUNT", Variant(0.0)}});
    }
    VoteComplete();
  });
}

void ContractLine::AddDelSchedulesFromQtn(int32_t header_id, const Variant& line_map,
                                          const Variant& table,
                                          const db::ConnectionPtr& connection) {
  Guard("TalvoContractMTS.ContractLine.AddDelSchedulesFromQtn", Votes::Yes, [&] {
    if (!NoRows(table)) {
      WriteQuotationRows("CONTRACTDELSCHEDULE", "DELIVERYSCHEDULE",
                         {{"DELIVERYDATE", 2}, {"QUANTITY", 3}}, header_id, line_map, table,
                         connection);
    }
    VoteComplete();
  });
}

}  // namespace talvo::contract_mts
