/*
 * Registers the TalvoUtility enumerations and its seven component classes with the host's
 * component registry, each under its TalvoUtility.* name.
 */
#include "utility/registration.h"

#include "foundation/components/component_host.h"
#include "foundation/enums/enum_catalogue.h"
#include "utility/error_handler/error_handler.h"
#include "utility/file_system/file_system.h"
#include "utility/form_cache/form_cache.h"
#include "utility/general/general.h"
#include "utility/merex_server_wrapper/merex_server_wrapper.h"
#include "utility/parameter/parameter.h"
#include "utility/string/text_accumulator.h"

namespace talvo::utility {

void RegisterComponents() {
  auto& registry = ComponentRegistry::Instance();
  // The enumeration library is registered before any class, under the library's own name.
  RegisterLibEnum("TalvoUtility");
  // Every class here is registered as not transactional.
  constexpr auto plain = TransactionAttribute::NotTransactional;
  registry.Register<TextAccumulator>("TalvoUtility.String", plain);
  registry.Register<SiteParameter>("TalvoUtility.Parameter", plain);
  registry.Register<ErrorHandler>("TalvoUtility.ErrorHandler", plain);
  registry.Register<MerexServerWrapper>("TalvoUtility.MerexServerWrapper", plain);
  registry.Register<General>("TalvoUtility.General", plain);
  registry.Register<FileSystem>("TalvoUtility.FileSystem", plain);
  registry.Register<FormCache>("TalvoUtility.FormCache", plain);
}

}  // namespace talvo::utility
