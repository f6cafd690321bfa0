/*
 * Registers the TalvoContract enumerations and the Contract class with the component host, so the
 * host can create Contract by its name.
 */
#include "contract_query/registration.h"

#include "contract_query/contract.h"
#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"

namespace talvo::contract_query {

void RegisterComponents() {
  auto& registry = ComponentRegistry::Instance();
  RegisterLibEnum("TalvoContract");
  registry.Register<Contract>("TalvoContract.Contract", TransactionAttribute::NotTransactional);
}

}  // namespace talvo::contract_query
