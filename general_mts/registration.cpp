#include "general_mts/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"

namespace talvo::general_mts {

void RegisterComponents() {
  RegisterLibEnum("TalvoGeneralMTS");
}

}  // namespace talvo::general_mts
