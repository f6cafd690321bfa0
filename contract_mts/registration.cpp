#include "contract_mts/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"

namespace talvo::contract_mts {

void RegisterComponents() {
  RegisterLibEnum("TalvoContractMTS");
}

}  // namespace talvo::contract_mts
