/*
 * Holds the default by-name dispatch that objects use: Invoke finds the method in Methods(),
 * checks the argument count, pads the list and runs the method.
 */
#include "foundation/values/object.h"

#include "foundation/errors/failure.h"

namespace talvo {
namespace {

[[noreturn]] void FailNoSuchMember(const std::string& class_name, std::string_view name) {
  Raise(err::kNoSuchMethod,
        "Object doesn't support this property or method: " + class_name + "." + std::string(name));
}

}  // namespace

const MethodTable& Object::Methods() const {
  static const MethodTable none;
  return none;
}

Variant Object::Invoke(std::string_view name, VariantList& args) {
  const MethodTable::Method* method = Methods().Find(name);
  if (!method) FailNoSuchMember(ClassName(), name);
  // The message gives a single number when nothing is optional; with 1 required of 3 it reads
  // "takes 1 to 3 arguments".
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
  // Example: a method taking 1 to 3 arguments, called with 1, gets two Missing values so it can
  // read a[2]. After the call the list is cut back to 1, and values written into the given
  // arguments stay there for the caller.
  size_t given = args.size();
  args.resize(method->total(), Variant::Missing());
  Arguments arguments(args, *method);
  Variant result = method->call(*this, arguments);
  args.resize(given);
  return result;
}

}  // namespace talvo
