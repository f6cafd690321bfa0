#include "contract_sil/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"

namespace talvo::contract_sil {

void RegisterComponents() {
  RegisterLibEnum("TalvoContractSIL");
}

}  // namespace talvo::contract_sil
