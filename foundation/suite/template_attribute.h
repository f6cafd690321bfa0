// NordeTemplate.Attribute: the attributes of the tendering product's
// templates, read from TEMPLATEATTRIBUTE (code, data type, display name).
#pragma once

#include "foundation/components/component.h"

namespace talvo::suite {

class TemplateAttribute : public Component {
 public:
  const MethodTable& Methods() const override;

  // Attribute code -> array of the requested properties ("DATATYPE",
  // "DISPLAYNAME") in the requested order, for every stored attribute of
  // `codes`; codes not stored are left out.  The locale is accepted for
  // the callers that pass one; display names are stored in one language.
  DictionaryPtr GetMultipleAttributesDetails(const Variant& codes, const Variant& properties,
                                             const Variant& locale = Variant::Missing());
};

}  // namespace talvo::suite
