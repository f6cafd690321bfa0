#include "contract_mts/registration.h"

#include "foundation/components/component_host.h"

namespace talvo::contract_mts {

void RegisterComponents() {}

}  // namespace talvo::contract_mts
