// Copying the tiers of lines to other lines (copies of lines and
// contracts).
#include "contract_mts/line/breakup_kind.h"
#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_values.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

void ContractLine::CopyPriceBreakups(int32_t source_header_id, int32_t target_header_id,
                                     const Variant& line_map, const db::ConnectionPtr& connection) {
  CopyBreakups(PriceBreakups(), "TalvoContractMTS.ContractLine.CopyPriceBreakups", source_header_id,
               target_header_id, line_map, connection);
}

void ContractLine::CopyDiscountBreakups(int32_t source_header_id, int32_t target_header_id,
                                        const Variant& line_map,
                                        const db::ConnectionPtr& connection) {
  CopyBreakups(DiscountBreakups(), "TalvoContractMTS.ContractLine.CopyDiscountBreakups",
               source_header_id, target_header_id, line_map, connection);
}

// line_map is a two-row array: row 0 holds source line ids and row 1 target line ids, one pair per
// column. For each pair, one INSERT ... SELECT copies every tier of the source line to the target
// line under the target header.
void ContractLine::CopyBreakups(const BreakupKind& kind, const char* source,
                                int32_t source_header_id, int32_t target_header_id,
                                const Variant& line_map, const db::ConnectionPtr& connection) {
  Guard(source, [&] {
    // A missing or empty map copies nothing and is not an error.
    if (!line_map.IsArray() || line_map.AsArray().empty()) return;
    const SafeArray& pairs = line_map.AsArray();
    // Price copies QUANTITY and PRICE; discount copies QUANTITY, DISCPERC and DISCAMOUNT.
    const std::string columns =
        kind.kind == EBreakupKind::PRICE ? "QUANTITY, PRICE" : "QUANTITY, DISCPERC, DISCAMOUNT";
    // Iterates the second dimension, one column per line pair.
    for (int32_t j : pairs.Indexes(2)) {
      const Variant& target_line = pairs.At(1, j);
      // A source line that was not copied has no target to carry its tiers.
      if (target_line.IsBlank() || !Differs(target_line, Variant(int32_t{0}))) continue;
      auto sql = NewTextAccumulator();
      sql->Add("INSERT INTO " + std::string(kind.table));
      sql->Add(" (CONTRACTHEADERID, CONTRACTLINEID, " + columns + ")");
      sql->Add(" ( SELECT " + db::SqlLong(target_header_id) + "," +
               db::SqlLong(target_line.ToLong()) + ", " + columns);
      // kind.copy_source supplies the rest of the SELECT up to the source header id. The next line
      // narrows it to the source line.
      sql->Add(kind.copy_source + db::SqlLong(source_header_id));
      sql->Add(" AND CONTRACTLINEID = " + db::SqlLong(pairs.At(0, j).ToLong()) + ")");
      connection->Execute(sql->Value());
    }
  });
}

}  // namespace talvo::contract_mts
