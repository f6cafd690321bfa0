// The enumerations as data, for callers that read them by name (the
// Lib_Enum and Enums classes, the talvo program).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/components/component.h"

namespace talvo {

struct EnumerationDescription {
  std::string name;
  std::vector<std::pair<std::string, int32_t>> members;
};

// The nineteen enumerations every deliverable publishes.
const std::vector<EnumerationDescription>& SharedEnumerations();
// The two that TalvoGeneral publishes in addition.
const std::vector<EnumerationDescription>& GeneralEnumerations();

// A class that carries enumerations and no operations of its own: reading
// an enumeration's name by name gives a Dictionary member -> value, and
// Value(enumeration, member) gives one value.
class EnumerationCarrier : public Component {
 public:
  explicit EnumerationCarrier(const std::vector<EnumerationDescription>& enumerations)
      : enumerations_(enumerations) {}
  Variant Invoke(std::string_view name, VariantList& args) override;

 private:
  const std::vector<EnumerationDescription>& enumerations_;
};

}  // namespace talvo

namespace talvo {
// Registers "<deliverable>.Lib_Enum" (the nineteen shared enumerations).
void RegisterLibEnum(const std::string& deliverable);
}  // namespace talvo
