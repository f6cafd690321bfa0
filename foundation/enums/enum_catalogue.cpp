/*
 * Builds the enumeration tables by expanding the .def files through three macros into brace
 * initialisers, each set kept in a function-local static that is built on first use and then
 * shared. EnumerationCarrier answers calls by name: Value(enumeration, member) gives one number,
 * and an enumeration's name with no arguments gives a Dictionary of its members. Any other call
 * goes to Object::Invoke. Enumeration and member names are matched ignoring case. RegisterLibEnum
 * registers a factory whose carriers all refer to the one shared vector.
 */
#include "foundation/enums/enum_catalogue.h"

#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/text.h"

namespace talvo {
// For example, TALVO_ENUMERATION(X) TALVO_MEMBER(A, 1) TALVO_END_ENUMERATION() expands to {"X",
// {{"A", 1},}}, which is one EnumerationDescription; the trailing comma lets the next enumeration
// follow it in the vector's initialiser.
#define TALVO_ENUMERATION(name) \
  {                             \
#name, {
#define TALVO_MEMBER(member, value) {#member, value},
#define TALVO_END_ENUMERATION() \
  }                             \
  }                             \
  ,

const std::vector<EnumerationDescription>& SharedEnumerations() {
  static const std::vector<EnumerationDescription> enumerations = {
#include "foundation/enums/shared_enumerations.def"
  };
  return enumerations;
}

const std::vector<EnumerationDescription>& GeneralEnumerations() {
  static const std::vector<EnumerationDescription> enumerations = {
#include "foundation/enums/general_enumerations.def"
  };
  return enumerations;
}

#undef TALVO_ENUMERATION
#undef TALVO_MEMBER
#undef TALVO_END_ENUMERATION

Variant EnumerationCarrier::Invoke(std::string_view name, VariantList& args) {
  // Gives a pointer into enumerations_ for the first description whose name matches ignoring case,
  // or null when none matches.
  auto find = [&](std::string_view enumeration) -> const EnumerationDescription* {
    for (const auto& description : enumerations_) {
      if (EqualsNoCase(description.name, enumeration)) return &description;
    }
    return nullptr;
  };
  // Value needs exactly two arguments. If the enumeration or the member is unknown it raises
  // kNoSuchMethod naming both, e.g. "Unknown enumeration member EFoo.Bar"; other argument counts
  // fall through to the branches below.
  if (EqualsNoCase(name, "Value") && args.size() == 2) {
    const EnumerationDescription* description = find(args[0].ToString());
    std::string member = args[1].ToString();
    if (description) {
      for (const auto& [member_name, value] : description->members) {
        if (EqualsNoCase(member_name, member)) return Variant(value);
      }
    }
    Raise(err::kNoSuchMethod, "Unknown enumeration member " + args[0].ToString() + "." + member);
  }
  // An enumeration name is only recognised with no arguments; an unknown name, or arguments given,
  // reaches the base class.
  if (args.empty()) {
    if (const EnumerationDescription* description = find(name)) {
      auto members = Dictionary::Create();
      for (const auto& [member_name, value] : description->members) {
        members->Add(Variant(member_name), Variant(value));
      }
      return Variant(members);
    }
  }
  return Object::Invoke(name, args);
}

}  // namespace talvo

#include "foundation/components/component_host.h"

namespace talvo {
// Each created carrier holds a reference to the static vector from SharedEnumerations, so creating
// one copies no enumeration data.
void RegisterLibEnum(const std::string& deliverable) {
  ComponentRegistry::Instance().Register(
      deliverable + ".Lib_Enum", TransactionAttribute::NotTransactional,
      [] { return std::make_shared<EnumerationCarrier>(SharedEnumerations()); });
}
}  // namespace talvo
