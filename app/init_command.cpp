// talvo init [--sample-data] [--database TEXT]: creates or upgrades the
// contract database named by the site configuration, writing a starter
// configuration first when there is none.
#include <filesystem>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "app/commands.h"
#include "app/database_upgrade.h"
#include "app/failure_report.h"
#include "app/global_options.h"
#include "app/postgres_database.h"
#include "app/sample_data.h"
#include "app/starter_configuration.h"
#include "foundation/data_access/connection_text.h"
#include "foundation/framework/configuration.h"

namespace talvo::app {
namespace {

void ReportStarter(const StarterFiles& files) {
  std::cerr << "talvo init: no configuration found; wrote a starter configuration\n"
            << "  configuration: " << files.configuration << "\n"
            << "  site file:     " << files.site_file << "\n"
            << "  database:      " << files.database << "\n"
            << "  log file:      " << files.log_file << "\n";
}

struct InitOptions {
  bool sample_data = false;
  std::string database;  // --database: the connection text of a new starter configuration
};

// The configuration to use: the one there, else a starter one written now.
void PrepareConfiguration(const InitOptions& options) {
  std::string path = framework::ConfigurationPath();
  if (!std::filesystem::exists(path)) {
    ReportStarter(WriteStarterConfiguration(
        path, options.database.empty() ? kStarterConnection : options.database));
  } else {
    std::cerr << "talvo init: using the configuration "
              << std::filesystem::absolute(path).lexically_normal().string() << "\n";
  }
}

// --database only chooses the database of a new configuration: an existing
// one is the user's, and is not rewritten.  Empty when the options hold.
std::string UsageMistake(const InitOptions& options) {
  if (options.database.empty()) return {};
  std::string path = framework::ConfigurationPath();
  if (std::filesystem::exists(path)) {
    return "--database: the configuration " +
           std::filesystem::absolute(path).lexically_normal().string() +
           " already exists; change its connection \"Ledra\" there, or give another --config "
           "for a new site";
  }
  try {
    db::ParseConnectionText(options.database);
  } catch (...) {
    return "--database: " + CurrentFailure().description();
  }
  return {};
}

int RunInit(const GlobalOptions& globals, const InitOptions& options) {
  std::string mistake;
  try {
    ApplyGlobalOptions(globals);
    mistake = UsageMistake(options);
  } catch (...) {
    mistake = CurrentFailure().description();
  }
  if (!mistake.empty()) {
    std::cerr << "talvo init: " << mistake << "\n";
    return kExitUsage;
  }
  try {
    PrepareConfiguration(options);
    framework::Configuration configuration;
    std::string created = CreateMissingPostgresDatabase(configuration.GetConnectionString("Ledra"));
    if (!created.empty()) std::cerr << "talvo init: " << created << std::endl;
    // Each step runs before its line starts: a failure it logs on standard
    // error must not land after a dangling "talvo init: ".
    std::string upgraded = UpgradeContractDatabase();
    std::cerr << "talvo init: " << upgraded << std::endl;
    if (options.sample_data) {
      std::string added = AddSampleContracts();
      std::cerr << "talvo init: " << added << std::endl;
    }
    return kExitOk;
  } catch (...) {
    std::cerr << "talvo init: failed\n" << LaidOutFailure(CurrentFailure());
    return kExitFailure;
  }
}

}  // namespace

void AddInitCommand(CLI::App& app, const GlobalOptions& globals, int& exit_code) {
  auto options = std::make_shared<InitOptions>();
  CLI::App* init = app.add_subcommand(
      "init",
      "Create or upgrade the contract database named by the site configuration (creating a "
      "missing PostgreSQL database on its server first). With no configuration file, first "
      "write a starter one (talvo.xml, or the --config path) with a site folder, a log file and "
      "an embedded SQLite database talvo.db beside it, or the database of --database.");
  init->add_flag("--sample-data", options->sample_data,
                 "Also add a sample contract header with lines");
  init->add_option("--database", options->database,
                   "Connection text for a new starter configuration, e.g. "
                   "postgresql://user@127.0.0.1:5432/talvo (default: sqlite:talvo.db)");
  init->callback([&globals, &exit_code, options] { exit_code = RunInit(globals, *options); });
}

}  // namespace talvo::app
