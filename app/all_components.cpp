/*
 * Registers the database backends, the table catalogue, the substitutes and every deliverable's
 * components, once per process however many threads call it.
 */
#include "app/all_components.h"

#include <mutex>

#include "contract_mts/registration.h"
#include "contract_query/registration.h"
#include "contract_sil/registration.h"
#include "foundation/data_access/backends/postgresql/postgres_backend.h"
#include "foundation/data_access/backends/sqlite/sqlite_backend.h"
#include "foundation/framework/registration.h"
#include "foundation/schema/schema.h"
#include "foundation/suite/registration.h"
#include "general/registration.h"
#include "general_mts/registration.h"
#include "utility/registration.h"

namespace talvo {

void RegisterAllComponents() {
  static std::once_flag once;
  // If a registration throws, std::call_once lets the exception out and leaves the flag unset. The
  // next call then runs the whole lambda again, repeating the registrations that came before the
  // one that failed.
  std::call_once(once, [] {
    db::RegisterSqliteBackend();
    db::RegisterPostgresBackend();
    schema::RegisterTableCatalogue();
    framework::RegisterSubstitutes();
    suite::RegisterSubstitutes();
    utility::RegisterComponents();
    contract_query::RegisterComponents();
    contract_mts::RegisterComponents();
    general::RegisterComponents();
    general_mts::RegisterComponents();
    contract_sil::RegisterComponents();
  });
}

}  // namespace talvo
