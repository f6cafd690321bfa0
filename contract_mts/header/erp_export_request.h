// Gathering a contract's export request for the ERP: the header array, the
// line table and the price and discount books, as the exchange takes them
// (request entries BISID, HEADERFIELD, LINEFIELD, PRICEBOOK, DISCOUNT).
#pragma once

#include <functional>
#include <string>

#include "foundation/values/dictionary.h"
#include "foundation/values/object.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_mts {

// A label's text in a locale (GetI18NText).
using LabelText = std::function<std::string(const std::string& label, int32_t locale)>;

struct ExportRequest {
  DictionaryPtr request;    // the five entries, in order
  SafeArray line_ids;       // the exported lines, in the order of the tables
  Variant contract_office;  // the header's CONTRACTOFFICE
  SafeArray price_books;    // (0 tiers, 1 book code; line)
  SafeArray discount_books;
};

// Reads the contract through `queries` (TalvoContract.Contract) and the
// suite's components.  `input` holds ORDERSERIES, TITLE and ORDERTYPE;
// `plant_code` and `exchange_id` the plant it goes to.  Fails when the
// contract has no line to export.
ExportRequest GatherExportRequest(const ObjectPtr& queries, int32_t header_id,
                                  const Dictionary& input, const std::string& plant_code,
                                  int32_t exchange_id, const LabelText& label_text);

// The code under which a line's price ("P") or discount ("D") tiers are
// sent: the same for the same contract, line and plant every time, and
// different for any other, so the ERP never mixes two lines' books.
std::string BookCode(char kind, int32_t header_id, int32_t line_id, const std::string& plant_code);

// The part number as the ERP knows it: what follows the first occurrence
// of the project-segment delimiter (found without regard to case), or the
// whole number when it holds none.
Variant PartWithoutProject(const Variant& part_number, const std::string& delimiter);

}  // namespace talvo::contract_mts
