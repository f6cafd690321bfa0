// TalvoContract.Contract: read-only questions about contracts.
//
// Every method follows the same frame: create the text accumulator, open a
// connection, build the SQL from fixed fragments and rendered values, read
// the rows into the result, close what it opened and return; on failure the
// frame closes what it opened and reports through RaiseError with the
// method's source name.  The class keeps no state between calls.
#pragma once

#include <string>

#include "foundation/components/component.h"
#include "foundation/values/date_time.h"
#include "foundation/values/dictionary.h"

namespace talvo::contract_query {

class Contract : public Component {
 public:
  const MethodTable& Methods() const override;

  // Detail queries.
  DictionaryPtr GetContractHeaderDetails(int32_t contract_header_id,
                                         const Variant& field_names = Variant::Missing());
  bool IsLinePresent(int32_t contract_header_id);
  DictionaryPtr GetContractLineDetails(int32_t contract_header_id, int32_t contract_line_id,
                                       const Variant& field_names = Variant::Missing());
  // Null (no dictionary) when `field_names` holds no array or only blanks.
  DictionaryPtr GetAllLinesFromHeader(int32_t header_id, const Variant& field_names);
  // Empty when the line has no tiers of that kind.
  Variant GetPriceDiscountBreakups(int32_t header_id, int32_t line_id, int32_t breakup_kind);
  DictionaryPtr GetContractUserData(int32_t header_id, int32_t line_id,
                                    const Variant& attribute_code = Variant::Missing());
  DictionaryPtr getMultipleContractHeaderFields(const Variant& contract_header_ids,
                                                const Variant& field_names);

  // Effective price lookup.  The line of highest precedence among the
  // partner's active lines valid on `date` (product before commodity, the
  // office's own before all-office), or, with both identifiers given, the
  // named active line of the partner; null when there is none.
  DictionaryPtr GetEffectivePrice(int32_t partner_id, int32_t product_id,
                                  const std::string& commodity_code,
                                  const std::string& admin_office, DateTime date,
                                  const std::string& unit, double quantity,
                                  const Variant& contract_header_id = Variant::Missing(),
                                  const Variant& contract_line_id = Variant::Missing());
  Variant GetContractHdrLineAttachments(int32_t contract_header_id, int32_t contract_line_id);
  // One eight-element array per product that has a line, under the
  // product's key; empty when no product has one.
  DictionaryPtr GetEffectivePriceforPdts(const std::string& admin_office, DateTime date,
                                         double quantity, const DictionaryPtr& product_details);
  // Null when the contract has no schedules.
  DictionaryPtr GetContractDeliverySchedule(int32_t contract_header_id,
                                            int32_t contract_line_id = 0);
};

}  // namespace talvo::contract_query
