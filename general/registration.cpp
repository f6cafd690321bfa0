#include "general/registration.h"

#include "foundation/components/component_host.h"

namespace talvo::general {

void RegisterComponents() {}

}  // namespace talvo::general
