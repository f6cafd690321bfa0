// Base of every value with reference semantics: dictionaries, components
// and the framework substitutes.  Objects can be called by method name with
// an argument list; arguments passed by reference are written back into the
// list.
#pragma once

#include <string>
#include <string_view>

#include "foundation/values/method_table.h"
#include "foundation/values/variant.h"

namespace talvo {

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;

  // The class name as callers see it (a programmatic identifier for
  // components, "Dictionary" for dictionaries).
  virtual std::string ClassName() const = 0;

  // The members callers reach by name (see method_table.h); none by default.
  virtual const MethodTable& Methods() const;

  // Calls a method or reads a property by name through Methods(): checks
  // the argument count (left-out optional arguments become Missing), runs
  // it, and leaves arguments passed by reference changed in `args`.  An
  // unknown name fails with "Object doesn't support this property or
  // method".  Only objects whose member names are data (the enumeration
  // carriers) override it.
  virtual Variant Invoke(std::string_view name, VariantList& args);
};

}  // namespace talvo
