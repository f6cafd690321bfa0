#include "foundation/components/component.h"

#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo {
void VoteAbort() {
  if (ObjectContext* context = CurrentContext()) context->SetAbort();
}

void VoteComplete() {
  if (ObjectContext* context = CurrentContext()) context->SetComplete();
}

void MethodTable::Insert(Method method) {
  std::string key = UpperCase(method.name);
  order_.push_back(method.name);
  methods_[key] = std::move(method);
}

const MethodTable::Method* MethodTable::Find(std::string_view name) const {
  auto found = methods_.find(UpperCase(name));
  return found == methods_.end() ? nullptr : &found->second;
}

const MethodTable& Component::Methods() const {
  static const MethodTable empty;
  return empty;
}

bool MethodTable::Method::internal() const {
  for (const Parameter& parameter : parameters) {
    if (parameter.connection) return true;
  }
  return false;
}

std::string Arguments::Label(size_t index) const {
  std::string label = "args[" + std::to_string(index) + "]";
  if (index < method_.parameters.size()) label += " (" + method_.parameters[index].name + ")";
  return label;
}

const std::shared_ptr<ObjectContext>& Component::EnsureContext() {
  if (!context_) {
    context_ = ObjectContext::ForNewObject(TransactionAttribute::NotTransactional, nullptr);
  }
  return context_;
}

Variant Component::Invoke(std::string_view name, VariantList& args) {
  const MethodTable::Method* method = Methods().Find(name);
  if (!method) return Object::Invoke(name, args);
  if (args.size() < method->required || args.size() > method->total()) {
    const std::string total = std::to_string(method->total());
    throw ArgumentFailure(err::kWrongArgumentCount, std::string(),
                          "Wrong number of arguments: " + ClassName() + "." + method->name +
                              " takes " +
                              (method->required == method->total()
                                   ? total
                                   : std::to_string(method->required) + " to " + total) +
                              " arguments, " + std::to_string(args.size()) + " given");
  }
  size_t given = args.size();
  args.resize(method->total(), Variant::Missing());
  Arguments arguments(args, *method);
  Variant result = method->call(*this, arguments);
  args.resize(given);
  return result;
}

}  // namespace talvo
