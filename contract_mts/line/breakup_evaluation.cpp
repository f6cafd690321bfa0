// Finding the tier of a line that applies to a quantity.
#include "contract_mts/line/contract_line.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

Variant ContractLine::GetContractPriceDiscFromBreakup(int32_t header_id, int32_t line_id,
                                                      double quantity, int32_t breakup_type,
                                                      int32_t breakup_kind) {
  return Guard("TalvoContractMTS.ContractLine.GetContractPriceDiscFromBreakup", [&]() -> Variant {
    const bool price = breakup_kind == EBreakupKind::PRICE;
    const bool upto = breakup_type == EBreakupType::UPTO;
    auto sql = NewTextAccumulator();
    sql->Add(price ? "SELECT * FROM CONTRACTPRICE " : "SELECT * FROM CONTRACTDISCOUNT ");
    sql->Add(" WHERE CONTRACTHEADERID = " + db::SqlLong(header_id));
    sql->Add(" AND CONTRACTLINEID = " + db::SqlLong(line_id));
    // UPTO walks up to the first tier at or above the quantity, Minimum
    // walks down to the first tier at or below it; when the walk runs out
    // the last tier seen (the largest / the smallest) applies.
    sql->Add(upto ? " ORDER BY QUANTITY ASC" : " ORDER BY QUANTITY DESC");

    // Inside a transaction this connection is the transaction's: it sees
    // the tiers the caller has just written.
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr tiers = connection->Open(sql->Value(), db::CursorType::Static);
    tiers->Detach();
    CloseConnection(connection);
    if (tiers->IsEOF()) {
      CloseRecordset(tiers);
      return Variant();
    }
    SafeArray result(0, 1);
    for (; !tiers->IsEOF(); tiers->MoveNext()) {
      if (price) {
        result.At(0) = tiers->Field("PRICE");
      } else {
        result.At(0) = tiers->Field("DISCPERC");
        result.At(1) = tiers->Field("DISCAMOUNT");
      }
      const double tier_quantity = tiers->Field("QUANTITY").ToDouble();
      if (upto ? tier_quantity >= quantity : tier_quantity <= quantity) break;
    }
    CloseRecordset(tiers);
    return Variant(std::move(result));
  });
}

}  // namespace talvo::contract_mts
