#include "foundation/suite/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/suite/parameter.h"
#include "foundation/suite/rfi_response.h"
#include "foundation/suite/template_attribute.h"

namespace talvo::suite {

void RegisterSubstitutes() {
  auto& registry = ComponentRegistry::Instance();
  registry.Register<NordeParameter>("NordeUtility.Parameter",
                                    TransactionAttribute::NotTransactional);
  registry.Register<RFIResponse>("NordeResponse.RFIResponse",
                                 TransactionAttribute::NotTransactional);
  registry.Register<TemplateAttribute>("NordeTemplate.Attribute",
                                       TransactionAttribute::NotTransactional);
}

}  // namespace talvo::suite
