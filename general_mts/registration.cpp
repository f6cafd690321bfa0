#include "general_mts/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"
#include "general_mts/attachment/attachment.h"

namespace talvo::general_mts {

void RegisterComponents() {
  RegisterLibEnum("TalvoGeneralMTS");
  // Runs in its caller's transaction, or in one of its own: the rows of an
  // operation commit or roll back together, and its file work follows them.
  ComponentRegistry::Instance().Register<Attachment>("TalvoGeneralMTS.Attachment",
                                                     TransactionAttribute::Requires);
}

}  // namespace talvo::general_mts
