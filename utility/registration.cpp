#include "utility/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"
#include "utility/string/text_accumulator.h"

namespace talvo::utility {

void RegisterComponents() {
  auto& registry = ComponentRegistry::Instance();
  RegisterLibEnum("TalvoUtility");
  registry.Register<TextAccumulator>("TalvoUtility.String", TransactionAttribute::NotTransactional);
}

}  // namespace talvo::utility
