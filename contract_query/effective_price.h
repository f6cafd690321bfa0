// The effective price lookup behind GetEffectivePrice and
// GetEffectivePriceforPdts: the SQL that finds candidate lines and the
// quantity tiers that apply to the chosen ones, and the price and discount
// of a chosen line, taken from the line itself or from those tiers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/data_access/recordset.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/date_time.h"
#include "foundation/values/dictionary.h"

namespace talvo::contract_query::price {

struct PriceDiscount {
  Variant price;
  Variant discount_percentage;
  Variant discount_amount;
};

// A line's own price and discount replaced by those of the tiers that apply
// to it, read from a row that carries the tier columns (see
// AddTierColumns).  A line flagged for breakups whose tiers of that kind are
// all gone keeps its own values; a tier without a quantity fails the lookup.
PriceDiscount ApplyTiers(PriceDiscount own, const db::Recordset& row);

// The line flags are 1 / 0; NULL (and a value never read) counts as false.
bool IsFlagSet(const Variant& flag);

// One entry of GetEffectivePriceforPdts' input, converted as the SQL needs
// it.  Fails as reading the entry's value does when it is no array of at
// least three elements.
struct ProductEntry {
  Variant key;  // the input key, handed back unchanged
  int32_t product = 0;
  int32_t partner = 0;
  std::string commodity;
  std::string unit;

  static ProductEntry From(const Dictionary::Entry& entry);
};

// --- SQL (effective_price_sql.cpp) ----------------------------------------

// GetEffectivePrice: the select list and join, up to the partner condition.
// The list ends with PRICINGQUANTITY, the quantity the line's tiers are
// walked with (see AddTierJoins).
void AddLookupSelect(ITextAccumulator& sql, int32_t partner, double asked_quantity);
// The direct form: the named line of the partner, if active.
void AddDirectConditions(ITextAccumulator& sql, int32_t header_id, int32_t line_id);
// The search form: candidates of the product or commodity, best first.
void AddSearchConditions(ITextAccumulator& sql, int32_t product, const std::string& commodity,
                         const std::string& office, DateTime date, const std::string& unit);

// GetEffectivePriceforPdts: the candidates of entries [begin, end), each
// row numbered (ENTRYINDEX) by its entry's place in the range, in the order
// the choice needs; one statement whose text depends only on the size of
// the range.  An empty range leaves the list of asked rows empty, which the
// database refuses.
void AddProductsQuery(ITextAccumulator& sql, const std::vector<ProductEntry>& entries, size_t begin,
                      size_t end, const std::string& office, DateTime date);

// --- Tiers (effective_price_tiers_sql.cpp) ---------------------------------

// The quantity a line's tiers are walked with, as an SQL expression over
// the CONTRACTLINE columns of `line`: a cumulative line
// (PRICEDISCELIGIBILITY 1) is priced for what was already called off and
// invoiced on it plus the asked quantity, any other line for the asked
// quantity alone.
std::string PricingQuantity(const std::string& line, double asked_quantity);

// The columns ApplyTiers reads (each after a comma), from the joins
// AddTierJoins adds.
void AddTierColumns(ITextAccumulator& sql);

// Joins to the one price tier and the one discount tier that apply to each
// row of CHOSEN, a derived table with CONTRACTHEADERID, CONTRACTLINEID,
// INCLPRICEBKP, INCLDISCBKP, BREAKUPTYPE and PRICINGQUANTITY.  Each join
// finds nothing when the line is not flagged for that kind or has no tiers.
void AddTierJoins(ITextAccumulator& sql);

// GetEffectivePriceforPdts: the tiers of the chosen lines given as (entry
// place, header, line), one row per place that found its line, ordered by
// the place.  The rows are padded to a power of two, so that a handful of
// statement texts serve every chunk.
struct ChosenLineKey {
  int32_t entry = 0;
  Variant header_id;
  Variant line_id;
};
void AddProductTiersQuery(ITextAccumulator& sql, const std::vector<ChosenLineKey>& lines,
                          double asked_quantity);

}  // namespace talvo::contract_query::price
