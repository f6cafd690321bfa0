#include "app/database_health.h"

#include <filesystem>

#include "app/failure_report.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/framework/configuration.h"

namespace talvo::app {

std::string ContractDatabaseProblem() {
  if (!std::filesystem::exists(framework::ConfigurationPath())) return "not configured";
  try {
    // A site that names no contract database (one that serves only the
    // token, say) has nothing to check.
    try {
      framework::Configuration().GetConnectionString("Ledra");
    } catch (...) {
      return "not configured";
    }
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr answer = connection->Open("SELECT 1");
    answer->Close();
    CloseConnection(connection);
    return {};
  } catch (...) {
    std::string description = CurrentFailure().description();
    return description.empty() ? "unreachable" : description;
  }
}

}  // namespace talvo::app
