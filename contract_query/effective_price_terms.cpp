// Price and discount of a chosen line: the line's own values, or the tier
// of its breakups that applies to the quantity (chosen in SQL, see
// effective_price_tiers_sql.cpp).
#include "contract_query/effective_price.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_query::price {
namespace {

// Reads a marker column that the tier SQL sets to 1 only when the line is flagged for that tier
// kind and one of its tiers has no quantity; any nonzero value raises, naming the line and its
// contract.
void RequireQuantities(const db::Recordset& row, const char* marker, const char* kind) {
  if (row.Field(marker).ToLong() == 0) return;
  Raise(err::kInvalidUseOfNull, "Contract line " + row.Field("CONTRACTLINEID").ToString() +
                                    " of contract " + row.Field("CONTRACTHEADERID").ToString() +
                                    " has a " + kind + " tier without a quantity");
}

}  // namespace

bool IsFlagSet(const Variant& flag) {
  return !flag.IsNull() && !flag.IsEmpty() && flag.ToBool();
}

// Both checks run before any value is replaced. PRICETIER and DISCOUNTTIER are the joined tiers'
// quantities, NULL when the LEFT JOIN found no applicable tier, so the line's own values stay.
PriceDiscount ApplyTiers(PriceDiscount own, const db::Recordset& row) {
  RequireQuantities(row, "PRICETIERNOQUANTITY", "price");
  RequireQuantities(row, "DISCTIERNOQUANTITY", "discount");
  if (!row.Field("PRICETIER").IsNull()) own.price = row.Field("TIERPRICE");
  if (!row.Field("DISCOUNTTIER").IsNull()) {
    own.discount_percentage = row.Field("TIERDISCPERC");
    own.discount_amount = row.Field("TIERDISCAMOUNT");
  }
  return own;
}

// The entry key is both the product id and the key handed back; array elements 0, 1 and 2 hold
// partner, commodity and unit.
ProductEntry ProductEntry::From(const Dictionary::Entry& entry) {
  const SafeArray& details = entry.value.AsArray();
  ProductEntry product;
  product.key = entry.key;
  product.product = entry.key.ToLong();
  product.partner = details.At(0).ToLong();
  product.commodity = details.At(1).ToString();
  product.unit = details.At(2).ToString();
  return product;
}

}  // namespace talvo::contract_query::price
