/*
 * Checks the (field, row) quotation tables before any row is written, reports which required
 * fields of a row are blank as label codes, and turns a quotation line number into the contract
 * line the map recorded for it, with blank cells stored as Null.
 */
#include "contract_mts/line/quotation_input.h"

#include <string>

#include "foundation/errors/failure.h"

namespace talvo::contract_mts {

bool GetErrorValues(const SafeArray& table, int32_t row, Variant& codes) {
  struct Required {
    int32_t field;
    int32_t code;
  };
  // Slot i of the result holds kRequired[i].code, so the slots keep this order: a row blank only
  // in field 6 gives Empty, Empty, Empty, 1538, Empty.
  static constexpr Required kRequired[] = {{2, kBlankProduct},
                                           {3, kBlankPartNumber},
                                           {5, kBlankQuantity},
                                           {6, kBlankUnit},
                                           {7, kBlankDeliveryBegin}};
  SafeArray found(0, 4);
  bool blank = false;
  for (int32_t i = 0; i < 5; ++i) {
    if (table.At(kRequired[i].field, row).IsBlank()) {
      found.At(i) = Variant(kRequired[i].code);
      blank = true;
    }
  }
  codes = Variant(std::move(found));
  return blank;
}

const SafeArray& FieldTable(const Variant& value, std::string_view key, int32_t first_field,
                            int32_t last_field) {
  // The bounds must enclose the range: first-index bounds 1 to 6 pass for fields 2 to 5 but fail
  // for fields 2 to 7.
  if (!value.IsArray() || value.AsArray().Dimensions() != 2 ||
      value.AsArray().LBound(1) > first_field || value.AsArray().UBound(1) < last_field) {
    Raise(err::kInvalidProcedureCall, std::string(key) +
                                          " must be a two-dimensional array (field, row) "
                                          "holding the fields " +
                                          std::to_string(first_field) + " to " +
                                          std::to_string(last_field));
  }
  return value.AsArray();
}

int32_t MappedLine(const Dictionary& line_map, const Variant& quotation_line) {
  if (quotation_line.IsBlank()) return 0;
  const Variant line = line_map.Item(quotation_line);
  return line.IsBlank() ? 0 : line.ToLong();
}

Variant BlankToNull(const Variant& value) {
  return value.IsBlank() ? Variant::Null() : value;
}

}  // namespace talvo::contract_mts
