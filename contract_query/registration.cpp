#include "contract_query/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"

namespace talvo::contract_query {

void RegisterComponents() {
  RegisterLibEnum("TalvoContract");
}

}  // namespace talvo::contract_query
