#include "foundation/framework/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/framework/configuration.h"
#include "foundation/framework/currency.h"
#include "foundation/framework/log.h"
#include "foundation/framework/master_data.h"
#include "foundation/framework/membership.h"
#include "foundation/framework/referential_checker.h"
#include "foundation/framework/sql_renderer.h"
#include "foundation/suite/parameter.h"

namespace talvo::framework {

void RegisterSubstitutes() {
  auto& registry = ComponentRegistry::Instance();
  registry.Register<Configuration>("Merex.Configuration", TransactionAttribute::NotTransactional);
  registry.Register<Log>("Merex.Log", TransactionAttribute::NotTransactional);
  registry.Register<CurrencyConverter>("MerexCommon.Currency",
                                       TransactionAttribute::NotTransactional);
  registry.Register<SqlRenderer>("MerexLibrary.Utilities", TransactionAttribute::NotTransactional);
  registry.Register<MembershipUser>("MerexMembership.User", TransactionAttribute::NotTransactional);
  registry.Register<ReferentialChecker>("Merex.ReferentialChecker",
                                        TransactionAttribute::NotTransactional);
  registry.Register<suite::NordeParameter>("NordeUtility.Parameter",
                                           TransactionAttribute::NotTransactional);
  registry.Register<MasterData>("Talvo.MasterData", TransactionAttribute::NotTransactional);
}

}  // namespace talvo::framework
