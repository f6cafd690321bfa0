#include "foundation/framework/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/framework/configuration.h"
#include "foundation/framework/currency.h"
#include "foundation/framework/log.h"
#include "foundation/framework/membership.h"

namespace talvo::framework {

void RegisterSubstitutes() {
  auto& registry = ComponentRegistry::Instance();
  registry.Register<Configuration>("Merex.Configuration", TransactionAttribute::NotTransactional);
  registry.Register<Log>("Merex.Log", TransactionAttribute::NotTransactional);
  registry.Register<CurrencyConverter>("MerexCommon.Currency",
                                       TransactionAttribute::NotTransactional);
  registry.Register<MembershipUser>("MerexMembership.User", TransactionAttribute::NotTransactional);
}

}  // namespace talvo::framework
