#include "utility/registration.h"

#include "foundation/components/component_host.h"
#include "utility/string/text_accumulator.h"

namespace talvo::utility {

void RegisterComponents() {
  auto& registry = ComponentRegistry::Instance();
  registry.Register<TextAccumulator>("TalvoUtility.String", TransactionAttribute::NotTransactional);
}

}  // namespace talvo::utility
