// Base of every value with reference semantics: dictionaries, components
// and the framework substitutes.  Objects can be called by method name with
// an argument list; arguments passed by reference are written back into the
// list.
#pragma once

#include <string>
#include <string_view>

#include "foundation/values/variant.h"

namespace talvo {

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;

  // The class name as callers see it (a programmatic identifier for
  // components, "Dictionary" for dictionaries).
  virtual std::string ClassName() const = 0;

  // Calls a method or reads a property by name.  The default knows no
  // names and fails with "Object doesn't support this property or method".
  virtual Variant Invoke(std::string_view name, VariantList& args);
};

}  // namespace talvo
