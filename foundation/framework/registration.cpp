#include "foundation/framework/registration.h"

#include "foundation/components/component_host.h"

namespace talvo::framework {

void RegisterSubstitutes() {}

}  // namespace talvo::framework
