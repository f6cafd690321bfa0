#include "foundation/suite/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/suite/attribute.h"
#include "foundation/suite/category.h"
#include "foundation/suite/contact.h"
#include "foundation/suite/cost_reduction_report.h"
#include "foundation/suite/exchange_out.h"
#include "foundation/suite/parameter.h"
#include "foundation/suite/period.h"
#include "foundation/suite/plant.h"
#include "foundation/suite/rfi_response.h"
#include "foundation/suite/workflow.h"

namespace talvo::suite {

void RegisterSubstitutes() {
  auto& registry = ComponentRegistry::Instance();
  registry.Register<NordeParameter>("NordeUtility.Parameter",
                                    TransactionAttribute::NotTransactional);
  registry.Register<RFIResponse>("NordeResponse.RFIResponse",
                                 TransactionAttribute::NotTransactional);
  // The workflow, category, period and response substitutes work in their
  // caller's transaction: a route or a report of an approval that rolls
  // back goes with it.
  registry.Register<MaintainWorkflow>("NordeWorkflow.MaintainWorkflow",
                                      TransactionAttribute::NotTransactional);
  registry.Register<Workflow>("NordeWorkflow.Workflow", TransactionAttribute::NotTransactional);
  registry.Register<Category>("NordeCategory.Category", TransactionAttribute::NotTransactional);
  registry.Register<Period>("NordeGeneralMTS.Period", TransactionAttribute::NotTransactional);
  registry.Register<ResponseProcessor>("NordeResponse.ResponseProcessor",
                                       TransactionAttribute::NotTransactional);
  // The exchange and the built-in ERP behind it write in the caller's
  // transaction: an export that fails takes back what the ERP stored.
  registry.Register<ExchangeOut>("NordeExchange.Out", TransactionAttribute::NotTransactional);
  registry.Register<Plant>("NordeGeneral.Plant", TransactionAttribute::NotTransactional);
  registry.Register<Contact>("NordeGeneral.Contact", TransactionAttribute::NotTransactional);
  registry.Register<Attribute>("NordeTemplate.Attribute", TransactionAttribute::NotTransactional);
}

}  // namespace talvo::suite
