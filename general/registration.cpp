#include "general/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"
#include "general/alert/alert.h"
#include "general/ri_checker/ri_checker.h"

namespace talvo::general {

void RegisterComponents() {
  RegisterLibEnum("TalvoGeneral");
  ComponentRegistry::Instance().Register(
      "TalvoGeneral.Enums", TransactionAttribute::NotTransactional,
      [] { return std::make_shared<EnumerationCarrier>(GeneralEnumerations()); });
  // Joins its caller's transaction: alerts raised inside an operation that
  // fails roll back with it.
  ComponentRegistry::Instance().Register<Alert>("TalvoGeneral.Alert",
                                                TransactionAttribute::Supports);
  ComponentRegistry::Instance().Register<RIChecker>("TalvoGeneral.RIChecker",
                                                    TransactionAttribute::NotTransactional);
}

}  // namespace talvo::general
