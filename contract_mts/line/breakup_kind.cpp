/*
 * Describes price and discount tiers and holds the steps both kinds share. PriceBreakups and
 * DiscountBreakups each return one descriptor built on first use, naming the kind's table, line
 * flags, error numbers and SQL fragments. A caller reads the line with ReadLineState, evaluates
 * the applicable tier, applies it with TakeTier, and calls WriteLineState only when TakeTier
 * reported a change. QuantityList turns caller quantities into the numeric IN list that the delete
 * and update queries use.
 */
#include "contract_mts/line/breakup_kind.h"

#include "contract_mts/line/contract_utility.h"
#include "contract_mts/line/line_errors.h"
#include "contract_mts/line/line_lock.h"
#include "contract_mts/line/line_values.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

// A function-local static, so it is built once and the returned reference stays valid. flag and
// other_flag here are the mirror of DiscountBreakups, so each kind points at the other's line
// flag.
const BreakupKind& PriceBreakups() {
  static const BreakupKind kind{EBreakupKind::PRICE,
                                "CONTRACTPRICE",
                                "INCLPRICEBKP",
                                "INCLDISCBKP",
                                kPriceBreakupAlreadyDefined,
                                "Price Breakup is already defined for this quantity.",
                                kPriceBreakupDoesNotExist,
                                "Price BreakUp does not Exist.",
                                "SELECT BREAKUPTYPE, INCLPRICEBKP, INCLDISCBKP,"
                                " PRICE, DISCPERC, DISCAMOUNT, QUANTITY, LINEAMOUNT"
                                " ,LANDEDCOST "
                                " FROM CONTRACTLINE WHERE CONTRACTHEADERID = ",
                                " FROM CONTRACTPRICE WHERE CONTRACTHEADERID ="};
  return kind;
}

const BreakupKind& DiscountBreakups() {
  static const BreakupKind kind{EBreakupKind::DISCOUNT,
                                "CONTRACTDISCOUNT",
                                "INCLDISCBKP",
                                "INCLPRICEBKP",
                                kDiscountBreakupAlreadyDefined,
                                "Discount Breakup is already defined for this quantity.",
                                kDiscountBreakupDoesNotExist,
                                "Discount BreakUp does not Exist.",
                                "SELECT BREAKUPTYPE, INCLPRICEBKP, INCLDISCBKP,"
                                " PRICE, DISCPERC, DISCAMOUNT, QUANTITY, LINEAMOUNT"
                                " , LANDEDCOST"
                                " FROM CONTRACTLINE WHERE CONTRACTHEADERID = ",
                                " FROM CONTRACTDISCOUNT  WHERE CONTRACTHEADERID ="};
  return kind;
}

// Reads the same columns as the kinds' line_after_delete in another order. The shown code takes
// fields by name, so the order does not matter.
const char* const kLineForTiers =
    "SELECT BREAKUPTYPE, INCLPRICEBKP, INCLDISCBKP,"
    " PRICE, QUANTITY, LINEAMOUNT, DISCPERC, DISCAMOUNT "
    " , LANDEDCOST "
    " FROM CONTRACTLINE WHERE CONTRACTHEADERID = ";

db::RecordsetPtr ReadLineState(db::ConnectionPtr& connection, const char* select, int32_t header_id,
                               int32_t line_id) {
  // What is written back is computed from this state and the tiers read
  // after it.
  LockLine(*connection, header_id, line_id);
  auto sql = NewTextAccumulator();
  // `select` must end just before the header id, as every shown fragment does with
  // "CONTRACTHEADERID = ".
  sql->Add(select + db::SqlLong(header_id));
  sql->Add(" AND CONTRACTLINEID = " + db::SqlLong(line_id));
  db::RecordsetPtr line =
      connection->Open(sql->Value(), db::CursorType::Static, db::LockType::BatchOptimistic, 1);
  // Detached before the connection closes so the record set stays readable offline and can later
  // be attached again by WriteLineState.
  line->Detach();
  CloseConnection(connection);
  return line;
}

void WriteLineState(db::Recordset& line, db::ConnectionPtr& connection) {
  // This replaces the handle that ReadLineState closed, so the caller must close the new one, as
  // DeleteBreakups does.
  connection = GetTalvoConnection();
  line.Attach(connection);
  line.UpdateBatch();
}

int32_t BreakupTypeOf(const db::Recordset& line) {
  const Variant type = line.Field("BREAKUPTYPE");
  return type.IsNull() ? 0 : type.ToLong();
}

bool TakeTier(db::Recordset& line, const BreakupKind& kind, const SafeArray& tier) {
  // The line's stored values; a NULL (never given) counts as 0.
  auto stored = [&](const char* column) { return StoredNumber(line.Field(column)); };
  if (kind.kind == EBreakupKind::PRICE) {
    // An unchanged price returns false, so the caller skips the write. For example, a stored PRICE
    // of 10 and a tier price of 10 leave the row untouched.
    if (!Differs(line.Field("PRICE"), tier.At(0))) return false;
    line.SetField("PRICE", tier.At(0));
    line.SetField("LINEAMOUNT", Variant(ContractUtility::CalculateAmount(
                                    stored("QUANTITY"), tier.At(0).ToDouble(), stored("DISCPERC"),
                                    stored("DISCAMOUNT"), stored("LANDEDCOST"))));
    return true;
  }
  // The discount kind counts as unchanged only when both percent and amount match. If either one
  // differs, both are written and LINEAMOUNT is recomputed.
  if (!Differs(line.Field("DISCPERC"), tier.At(0)) &&
      !Differs(line.Field("DISCAMOUNT"), tier.At(1))) {
    return false;
  }
  line.SetField("DISCPERC", tier.At(0));
  line.SetField("DISCAMOUNT", tier.At(1));
  line.SetField("LINEAMOUNT", Variant(ContractUtility::CalculateAmount(
                                  stored("QUANTITY"), stored("PRICE"), tier.At(0).ToDouble(),
                                  tier.At(1).ToDouble(), stored("LANDEDCOST"))));
  return true;
}

// Each value is formatted by db::SqlDouble and joined with bare commas, so two quantities give
// "a,b". An empty input gives an empty string.
std::string QuantityList(const VariantList& quantities) {
  std::string list;
  for (const Variant& quantity : quantities) {
    if (!list.empty()) list += ",";
    list += db::SqlDouble(quantity.ToDouble());
  }
  return list;
}

}  // namespace talvo::contract_mts
