// Price and discount of a chosen line: the line's own values, or the tier
// of its breakups that applies to the quantity.
#include "contract_query/effective_price.h"
#include "foundation/components/component_host.h"
#include "foundation/enums/enums.h"

namespace talvo::contract_query::price {
namespace {

// The line flags are 1 / 0; NULL (and a value never read) counts as false.
bool IsSet(const Variant& flag) {
  return !flag.IsNull() && !flag.IsEmpty() && flag.ToBool();
}

// A cumulative line is priced for what was already called off and invoiced
// on it plus the asked quantity; any other line (NULL included) for the
// asked quantity alone.
double BreakupQuantity(const LineTerms& line, double asked_quantity) {
  if (line.eligibility.IsNull() || line.eligibility.ToLong() != EPriceDiscEligiblity::Cumulative) {
    return asked_quantity;
  }
  double quantity = asked_quantity;
  if (!line.called_quantity.IsNull()) quantity += line.called_quantity.ToDouble();
  if (!line.invoiced_quantity.IsNull()) quantity += line.invoiced_quantity.ToDouble();
  return quantity;
}

}  // namespace

LineTerms LineTerms::FromRow(const db::Recordset& row) {
  LineTerms line;
  line.header_id = row.Field("CONTRACTHEADERID");
  line.line_id = row.Field("CONTRACTLINEID");
  line.price = row.Field("PRICE");
  line.discount_amount = row.Field("DISCAMOUNT");
  line.discount_percentage = row.Field("DISCPERC");
  line.include_price_breakups = row.Field("INCLPRICEBKP");
  line.include_discount_breakups = row.Field("INCLDISCBKP");
  line.breakup_type = row.Field("BREAKUPTYPE");
  line.called_quantity = row.Field("CALLEDQUANTITY");
  line.invoiced_quantity = row.Field("INVOICEDQUANTITY");
  line.eligibility = row.Field("PRICEDISCELIGIBILITY");
  return line;
}

// A flagged line whose tiers of that kind are all gone gets Empty from the
// evaluation; it keeps its own price or discount then, rather than failing
// the lookup (and with it a whole multi-product batch).
PriceDiscount BreakupEvaluator::Evaluate(const LineTerms& line, double asked_quantity) {
  PriceDiscount result{line.price, line.discount_percentage, line.discount_amount};
  const bool price_tiers = IsSet(line.include_price_breakups);
  const bool discount_tiers = IsSet(line.include_discount_breakups);
  if (!price_tiers && !discount_tiers) return result;
  const double quantity = BreakupQuantity(line, asked_quantity);
  if (price_tiers) {
    const Variant tier = Breakup(line, quantity, EBreakupKind::PRICE);
    if (!tier.IsEmpty()) result.price = tier.AsArray().At(0);
  }
  if (discount_tiers) {
    const Variant tier = Breakup(line, quantity, EBreakupKind::DISCOUNT);
    if (!tier.IsEmpty()) {
      result.discount_percentage = tier.AsArray().At(0);
      result.discount_amount = tier.AsArray().At(1);
    }
  }
  return result;
}

Variant BreakupEvaluator::Breakup(const LineTerms& line, double quantity, int32_t kind) {
  if (!line_component_) line_component_ = GetComponent("TalvoContractMTS.ContractLine");
  return CallByName(
      line_component_, "GetContractPriceDiscFromBreakup",
      {line.header_id, line.line_id, Variant(quantity), line.breakup_type, Variant(kind)});
}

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
