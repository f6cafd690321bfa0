#include "app/database_upgrade.h"

#include "foundation/errors/failure.h"

namespace talvo::app {

std::string UpgradeContractDatabase() {
  // The table definitions and their upgrade path are not part of this build
  // yet; say so instead of reporting a database that has no tables as ready.
  Raise(err::kGenericFailure,
        "This build cannot create the contract tables yet: the schema upgrade is not available");
}

}  // namespace talvo::app
