/*
 * Stores methods under upper-cased names so that Find ignores case, while order_ keeps each name
 * as written, in insertion order.
 */
#include "foundation/values/method_table.h"

#include "foundation/values/text.h"

namespace talvo {

// Inserting the same name again, in any case, replaces the method but appends the name to order_ a
// second time.
void MethodTable::Insert(Method method) {
  std::string key = UpperCase(method.name);
  order_.push_back(method.name);
  methods_[key] = std::move(method);
}

const MethodTable::Method* MethodTable::Find(std::string_view name) const {
  auto found = methods_.find(UpperCase(name));
  return found == methods_.end() ? nullptr : &found->second;
}

bool MethodTable::Method::internal() const {
  for (const Parameter& parameter : parameters) {
    if (parameter.connection) return true;
  }
  return false;
}

// For example "args[1] (item)"; indexes past the declared parameters get the bare "args[n]".
std::string Arguments::Label(size_t index) const {
  std::string label = "args[" + std::to_string(index) + "]";
  if (index < method_.parameters.size()) label += " (" + method_.parameters[index].name + ")";
  return label;
}

}  // namespace talvo
