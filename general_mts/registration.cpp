#include "general_mts/registration.h"

#include "foundation/components/component_host.h"

namespace talvo::general_mts {

void RegisterComponents() {}

}  // namespace talvo::general_mts
