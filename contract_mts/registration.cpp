#include "contract_mts/registration.h"

#include "contract_mts/header/contract.h"
#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"

namespace talvo::contract_mts {

void RegisterComponents() {
  RegisterLibEnum("TalvoContractMTS");
  ComponentRegistry::Instance().Register<Contract>("TalvoContractMTS.Contract",
                                                  TransactionAttribute::Requires);
}

}  // namespace talvo::contract_mts
