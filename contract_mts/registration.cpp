/*
 * Registers the TalvoContractMTS library enumerations, then the Contract and ContractLine classes
 * under their by-name identifiers, each with TransactionAttribute::Requires. The enumerations are
 * registered before either class.
 */
#include "contract_mts/registration.h"

#include "contract_mts/header/contract.h"
#include "contract_mts/line/contract_line.h"
#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"

namespace talvo::contract_mts {

void RegisterComponents() {
  RegisterLibEnum("TalvoContractMTS");
  ComponentRegistry::Instance().Register<Contract>("TalvoContractMTS.Contract",
                                                   TransactionAttribute::Requires);
  ComponentRegistry::Instance().Register<ContractLine>("TalvoContractMTS.ContractLine",
                                                       TransactionAttribute::Requires);
}

}  // namespace talvo::contract_mts
