#include "contract_sil/registration.h"

#include "contract_sil/contract.h"
#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"

namespace talvo::contract_sil {

void RegisterComponents() {
  RegisterLibEnum("TalvoContractSIL");
  // Outside any transaction: each approval or rejection it forwards runs in
  // a transaction of the maintenance component's own.
  ComponentRegistry::Instance().Register<Contract>("TalvoContractSIL.Contract",
                                                   TransactionAttribute::NotSupported);
}

}  // namespace talvo::contract_sil
