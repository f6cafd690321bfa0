#include "general/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"

namespace talvo::general {

void RegisterComponents() {
  RegisterLibEnum("TalvoGeneral");
  ComponentRegistry::Instance().Register(
      "TalvoGeneral.Enums", TransactionAttribute::NotTransactional,
      [] { return std::make_shared<EnumerationCarrier>(GeneralEnumerations()); });
}

}  // namespace talvo::general
