#include "foundation/values/object.h"

#include "foundation/errors/failure.h"

namespace talvo {

Variant Object::Invoke(std::string_view name, VariantList&) {
  Raise(err::kNoSuchMethod,
        "Object doesn't support this property or method: " + ClassName() + "." + std::string(name));
}

}  // namespace talvo
