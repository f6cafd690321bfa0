// The quantity tiers of a chosen line, read in the statement that chose it.
//
// A line flagged for breakups (INCLPRICEBKP, INCLDISCBKP) takes its price
// or discount from the tier that applies to the pricing quantity.  The walk
// is the one TalvoContractMTS.ContractLine.GetContractPriceDiscFromBreakup
// does over the tiers in quantity order: a Minimum line (BREAKUPTYPE 1, and
// any other value) walks down to the first tier at or below the quantity,
// an UPTO line (2) walks up to the first tier at or above it; when the walk
// runs out, the last tier seen applies (the smallest, the largest).  Here
// the tier the walk stops at is found by MIN / MAX over the line's tiers, in
// the statement that chose the line, so that a lookup needs no statement
// per tier kind.  The quantities are doubles on both engines and compared
// as doubles, as the walk compares them; a tier's quantity is unique within
// its line, so the quantity names one tier.
#include "contract_query/effective_price.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"

namespace talvo::contract_query::price {
namespace {

const std::string kChosen = "CHOSEN";

std::string SameLine(const std::string& tier, const std::string& chosen) {
  return tier + ".CONTRACTHEADERID = " + chosen + ".CONTRACTHEADERID AND " + tier +
         ".CONTRACTLINEID = " + chosen + ".CONTRACTLINEID";
}

// The quantity of the tier the walk stops at, over `chosen`'s tiers in
// `table` (alias T): UPTO, the smallest tier at or above the pricing
// quantity, else the largest; Minimum, the largest tier at or below it,
// else the smallest.  A line has a handful of tiers, read once.
std::string ApplicableQuantity(const std::string& table, const std::string& chosen) {
  const std::string quantity = chosen + ".PRICINGQUANTITY";
  return "(SELECT CASE WHEN " + chosen + ".BREAKUPTYPE = " + std::to_string(EBreakupType::UPTO) +
         " THEN COALESCE(MIN(CASE WHEN T.QUANTITY >= " + quantity +
         " THEN T.QUANTITY END), MAX(T.QUANTITY)) ELSE COALESCE(MAX(CASE WHEN T.QUANTITY <= " +
         quantity + " THEN T.QUANTITY END), MIN(T.QUANTITY)) END FROM " + table + " T WHERE " +
         SameLine("T", chosen) + ")";
}

std::string Flagged(const std::string& chosen, const std::string& flag) {
  return chosen + "." + flag + " <> 0";
}

// LEFT JOIN of the applicable tier of `table` under `alias`.
std::string TierJoin(const std::string& table, const std::string& alias, const std::string& flag,
                     const std::string& chosen) {
  return " LEFT JOIN " + table + " " + alias + " ON " + SameLine(alias, chosen) + " AND " +
         Flagged(chosen, flag) + " AND " + alias +
         ".QUANTITY = " + ApplicableQuantity(table, chosen);
}

// 1 when the line is flagged for `table`'s tiers and one of them has no
// quantity: such a tier cannot be placed in the walk.
std::string TierWithoutQuantity(const std::string& table, const std::string& flag,
                                const std::string& chosen, const std::string& name) {
  return "CASE WHEN " + Flagged(chosen, flag) + " AND EXISTS (SELECT 1 FROM " + table +
         " T WHERE " + SameLine("T", chosen) + " AND T.QUANTITY IS NULL) THEN 1 ELSE 0 END AS " +
         name;
}

// Up to 128, the next power of two; beyond, the next multiple of 128.
size_t PaddedCount(size_t count) {
  size_t padded = 1;
  while (padded < count && padded < 128) padded *= 2;
  return count <= padded ? padded : (count + 127) / 128 * 128;
}

}  // namespace

std::string PricingQuantity(const std::string& line, double asked_quantity) {
  const std::string asked = "CAST(" + db::SqlDouble(asked_quantity) + " AS DOUBLE PRECISION)";
  return "CASE WHEN " + line +
         ".PRICEDISCELIGIBILITY = " + std::to_string(EPriceDiscEligiblity::Cumulative) + " THEN " +
         asked + " + COALESCE(" + line + ".CALLEDQUANTITY, 0) + COALESCE(" + line +
         ".INVOICEDQUANTITY, 0) ELSE " + asked + " END";
}

// Both texts are fixed: built once, they cost a lookup nothing to write.
void AddTierColumns(ITextAccumulator& sql) {
  static const std::string columns =
      ", PT.QUANTITY AS PRICETIER, PT.PRICE AS TIERPRICE, DT.QUANTITY AS DISCOUNTTIER,"
      " DT.DISCPERC AS TIERDISCPERC, DT.DISCAMOUNT AS TIERDISCAMOUNT, " +
      TierWithoutQuantity("CONTRACTPRICE", "INCLPRICEBKP", kChosen, "PRICETIERNOQUANTITY") + ", " +
      TierWithoutQuantity("CONTRACTDISCOUNT", "INCLDISCBKP", kChosen, "DISCTIERNOQUANTITY");
  sql.Add(columns);
}

void AddTierJoins(ITextAccumulator& sql) {
  static const std::string joins = TierJoin("CONTRACTPRICE", "PT", "INCLPRICEBKP", kChosen) +
                                   TierJoin("CONTRACTDISCOUNT", "DT", "INCLDISCBKP", kChosen);
  sql.Add(joins);
}

// The asked lines are the rows of ASKED (column1 .. column3: the entry's
// place, header, line); padding rows name no line and find nothing.
void AddProductTiersQuery(ITextAccumulator& sql, const std::vector<ChosenLineKey>& lines,
                          double asked_quantity) {
  sql.Add("SELECT CHOSEN.ENTRYINDEX, CHOSEN.CONTRACTHEADERID, CHOSEN.CONTRACTLINEID");
  AddTierColumns(sql);
  sql.Add(" FROM (SELECT ASKED.column1 AS ENTRYINDEX, L.CONTRACTHEADERID, L.CONTRACTLINEID,");
  sql.Add(" L.INCLPRICEBKP, L.INCLDISCBKP, L.BREAKUPTYPE, ");
  sql.Add(PricingQuantity("L", asked_quantity));
  sql.Add(" AS PRICINGQUANTITY FROM (VALUES ");
  const size_t rows = PaddedCount(lines.size());
  for (size_t i = 0; i < rows; ++i) {
    if (i != 0) sql.Add(", ");
    if (i < lines.size()) {
      sql.Add("(" + std::to_string(lines[i].entry) + ", " +
              db::SqlLong(lines[i].header_id.ToLong()) + ", " +
              db::SqlLong(lines[i].line_id.ToLong()) + ")");
    } else {
      sql.Add("(-1, -1, -1)");
    }
  }
  sql.Add(") ASKED CROSS JOIN CONTRACTLINE L WHERE L.CONTRACTHEADERID = ASKED.column2");
  sql.Add(" AND L.CONTRACTLINEID = ASKED.column3) CHOSEN");
  AddTierJoins(sql);
  sql.Add(" ORDER BY CHOSEN.ENTRYINDEX");
}

}  // namespace talvo::contract_query::price
