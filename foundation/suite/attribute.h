// NordeTemplate.Attribute: the user-defined attributes of the tendering
// product's templates, as far as contracts ask about them: each code's data
// type (3: an amount) and display name, with translations per locale.  Kept
// in TEMPLATEATTRIBUTE and ATTRIBUTENAME and loaded with SetAttribute and
// SetDisplayName, e.g.
//
//   talvo call NordeTemplate.Attribute SetAttribute '"COLOUR"' 1 '"Colour"'
//   talvo call NordeTemplate.Attribute SetDisplayName '"COLOUR"' 1031 '"Farbe"'
//
// Attribute codes compare without regard to case.
#pragma once

#include "foundation/components/component.h"
#include "foundation/values/dictionary.h"

namespace talvo::suite {

class Attribute : public Component {
 public:
  const MethodTable& Methods() const override;

  // Attribute code (as the caller wrote it) -> array of the requested
  // properties in the requested order: "ATTRIBUTECODE", "DATATYPE",
  // "DISPLAYNAME" (in `locale` when translated there, else the attribute's
  // own; "" when it has none).  Codes that are not stored get no entry;
  // another property name fails.
  DictionaryPtr GetMultipleAttributesDetails(const Variant& codes, const Variant& properties,
                                             const Variant& locale = Variant::Missing());
  // Stores the attribute, replacing the one with the same code.
  void SetAttribute(const std::string& code, const Variant& data_type, const Variant& display_name);
  // Stores the display name of a stored attribute in a locale.
  void SetDisplayName(const std::string& code, int32_t locale, const std::string& display_name);
};

}  // namespace talvo::suite
