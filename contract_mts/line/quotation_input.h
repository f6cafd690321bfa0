// The tables of a quotation as CreateCtrLineFromQtn receives them: checks
// of their shape, the blank-field check of a quotation line, and the way
// from a quotation line number to the contract line written for it.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/variant.h"

namespace talvo::contract_mts {

// The label codes of the required quotation line fields that are blank.
constexpr int32_t kBlankProduct = 1535;
constexpr int32_t kBlankPartNumber = 1536;
constexpr int32_t kBlankQuantity = 1537;
constexpr int32_t kBlankUnit = 1538;
constexpr int32_t kBlankDeliveryBegin = 1539;

// getErrorValues: `codes` becomes a five-element array, Empty where the
// required field (2 product, 3 part number, 5 quantity, 6 unit, 7 delivery
// begin) of `row` is given and the field's code where it is blank.  True
// when at least one is blank.  A quotation line without a product (a
// commodity line) is refused with the others: the quotation does not carry
// the commodity code a contract line would need in its place.
bool GetErrorValues(const SafeArray& table, int32_t row, Variant& codes);

// `value` as a (field, row) table whose first index covers `first_field`
// to `last_field`; fails naming `key` otherwise, before anything is
// written.
const SafeArray& FieldTable(const Variant& value, std::string_view key, int32_t first_field,
                            int32_t last_field);

// The new line of quotation line `quotation_line`: 0 when the map does not
// know it or the row was not written.
int32_t MappedLine(const Dictionary& line_map, const Variant& quotation_line);

// Blank cells (empty, null, text of blanks) become Null, as every writer
// stores them.
Variant BlankToNull(const Variant& value);

}  // namespace talvo::contract_mts
