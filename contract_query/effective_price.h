// The effective price lookup behind GetEffectivePrice and
// GetEffectivePriceforPdts: the SQL that finds candidate lines, and the
// price and discount of a chosen line, taken from the line itself or from
// its quantity breakups (evaluated by TalvoContractMTS.ContractLine, which
// this deliverable reaches by name only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/data_access/recordset.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/date_time.h"
#include "foundation/values/dictionary.h"

namespace talvo::contract_query::price {

// The columns of a chosen line that decide its price and discount, as read.
struct LineTerms {
  Variant header_id;
  Variant line_id;
  Variant price;
  Variant discount_amount;
  Variant discount_percentage;
  Variant include_price_breakups;     // flag; NULL counts as false
  Variant include_discount_breakups;  // flag; NULL counts as false
  Variant breakup_type;               // passed on to the evaluation unchanged
  Variant called_quantity;
  Variant invoiced_quantity;
  Variant eligibility;  // EPriceDiscEligiblity; 1 = cumulative

  // The current row of a result that selected every column above.
  static LineTerms FromRow(const db::Recordset& row);
};

struct PriceDiscount {
  Variant price;
  Variant discount_percentage;
  Variant discount_amount;
};

// Evaluates lines one after the other; the line component is created on the
// first line that carries breakups and kept for the rest of the call.
class BreakupEvaluator {
 public:
  PriceDiscount Evaluate(const LineTerms& line, double asked_quantity);

 private:
  Variant Breakup(const LineTerms& line, double quantity, int32_t kind);
  ObjectPtr line_component_;
};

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
void AddLookupSelect(ITextAccumulator& sql, int32_t partner);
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

}  // namespace talvo::contract_query::price
