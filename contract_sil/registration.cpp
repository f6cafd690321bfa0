#include "contract_sil/registration.h"

#include "foundation/components/component_host.h"

namespace talvo::contract_sil {

void RegisterComponents() {}

}  // namespace talvo::contract_sil
