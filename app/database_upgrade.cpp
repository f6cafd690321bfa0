#include "app/database_upgrade.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/schema/schema.h"

namespace talvo::app {

std::string UpgradeContractDatabase() {
  // The same connection the components get, opened outside any host
  // transaction: the upgrade runs in a database transaction of its own.
  db::ConnectionPtr connection = GetTalvoConnection();
  std::string engine = db::EngineName(connection->engine());
  int before = schema::CurrentVersion(*connection);
  int after = schema::Upgrade(*connection);
  CloseConnection(connection);
  std::string reached = " (" + engine + ", schema version " + std::to_string(after) + ")";
  if (before == after) return "the contract database is up to date" + reached;
  if (before == 0) return "created the contract tables" + reached;
  return "upgraded the contract database from schema version " + std::to_string(before) + reached;
}

}  // namespace talvo::app
