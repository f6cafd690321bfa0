// NordeCategory.Category: the fields of the tendering product's categories
// (NORDECATEGORYFIELD), e.g. the workflow group that routes a category's
// contracts:
//
//   talvo call NordeCategory.Category SetCategoryField 12 '"RFQWORKFLOWGRPCODE"' '"CAPEX"'
#pragma once

#include "foundation/components/component.h"
#include "foundation/values/dictionary.h"

namespace talvo::suite {

class Category : public Component {
 public:
  const MethodTable& Methods() const override;

  // The stored fields of `field_names` (an array or one name), by field
  // name in the order asked; fields the category lacks are left out, so an
  // unknown category gives an empty dictionary.
  DictionaryPtr GetCategoryFields(int32_t category_id, const Variant& field_names);
  // Stores a field of a category, replacing it; a blank value removes it.
  void SetCategoryField(int32_t category_id, const std::string& field_name, const Variant& value);
};

}  // namespace talvo::suite
