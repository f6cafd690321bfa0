// New values for existing tiers.
#include <cmath>
#include <optional>

#include "contract_mts/line/breakup_kind.h"
#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_lock.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {
namespace {

// The tier quantities the caller names: field 0 of every column.
VariantList GivenQuantities(const SafeArray& tiers) {
  VariantList quantities;
  for (int32_t j : tiers.Indexes(2)) quantities.push_back(tiers.At(0, j));
  return quantities;
}

// The caller's column for a stored tier: the first whose quantity is the
// tier's.  The stored quantity went through the same SQL number text as
// the caller's, so only the last binary digit may differ.
std::optional<int32_t> ColumnOf(const SafeArray& tiers, double stored_quantity) {
  for (int32_t j : tiers.Indexes(2)) {
    const double given = tiers.At(0, j).ToDouble();
    const double scale = std::fmax(1.0, std::fmax(std::fabs(given), std::fabs(stored_quantity)));
    if (std::fabs(given - stored_quantity) <= 1e-12 * scale) return j;
  }
  return std::nullopt;
}

}  // namespace

void ContractLine::UpdatePriceBreakUps(int32_t header_id, int32_t line_id, const Variant& tiers) {
  UpdateBreakups(PriceBreakups(), "TalvoContractMTS.ContractLine.UpdatePriceBreakups", header_id,
                 line_id, tiers);
}

void ContractLine::UpdateDiscountBreakUps(int32_t header_id, int32_t line_id,
                                          const Variant& tiers) {
  UpdateBreakups(DiscountBreakups(), "TalvoContractMTS.ContractLine.UpdateDiscountBreakups",
                 header_id, line_id, tiers);
}

void ContractLine::UpdateBreakups(const BreakupKind& kind, const char* source, int32_t header_id,
                                  int32_t line_id, const Variant& tiers) {
  Guard(source, [&] {
    const SafeArray& values = tiers.AsArray();
    const bool price = kind.kind == EBreakupKind::PRICE;
    // Each stored tier takes the caller's column of its own quantity, so
    // neither the order of the rows nor that of the columns matters.
    auto query = NewTextAccumulator();
    query->Add("SELECT * FROM " + std::string(kind.table));
    query->Add(" WHERE CONTRACTHEADERID = " + db::SqlLong(header_id));
    query->Add(" AND CONTRACTLINEID = " + db::SqlLong(line_id));
    query->Add(" AND QUANTITY IN(" + QuantityList(GivenQuantities(values)) + ") ORDER BY QUANTITY");
    const std::string sql = query->Value();
    db::ConnectionPtr connection = GetTalvoConnection();
    // The line first, then its tiers: the line's price or discount is
    // taken from the tiers as this change leaves them.
    LockLine(*connection, header_id, line_id);
    if (price && !CheckIfExistsWithSql(sql, connection)) {
      Raise(kind.does_not_exist, kind.does_not_exist_text);
    }
    db::RecordsetPtr rows =
        connection->Open(sql, db::CursorType::Static, db::LockType::BatchOptimistic);
    rows->Detach();
    CloseConnection(connection);
    if (rows->IsEOF()) Raise(kind.does_not_exist, kind.does_not_exist_text);
    for (; !rows->IsEOF(); rows->MoveNext()) {
      const auto column = ColumnOf(values, rows->Field("QUANTITY").ToDouble());
      if (!column) continue;
      if (price) {
        rows->SetField("PRICE", Variant(values.At(1, *column).ToDouble()));
      } else {
        rows->SetField("DISCPERC", Variant(values.At(1, *column).ToDouble()));
        rows->SetField("DISCAMOUNT", Variant(values.At(2, *column).ToDouble()));
      }
    }
    connection = GetTalvoConnection();
    rows->Attach(connection);
    rows->UpdateBatch();
    CloseRecordset(rows);
    if (price) {
      UpdateCtrLineForPriceBkp(header_id, line_id, connection, 0);
    } else {
      UpdateCtrLineForDiscBkp(header_id, line_id, connection, 0);
    }
    CloseConnection(connection);
  });
}

}  // namespace talvo::contract_mts
