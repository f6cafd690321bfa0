#include "contract_query/registration.h"

#include "foundation/components/component_host.h"

namespace talvo::contract_query {

void RegisterComponents() {}

}  // namespace talvo::contract_query
