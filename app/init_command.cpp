// talvo init [--sample-data]: creates or upgrades the contract database
// named by the site configuration, writing a starter configuration first
// when there is none.
#include <filesystem>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "app/commands.h"
#include "app/database_upgrade.h"
#include "app/failure_report.h"
#include "app/global_options.h"
#include "app/sample_data.h"
#include "app/starter_configuration.h"
#include "foundation/framework/configuration.h"

namespace talvo::app {
namespace {

void ReportStarter(const StarterFiles& files) {
  std::cerr << "talvo init: no configuration found; wrote a starter configuration\n"
            << "  configuration: " << files.configuration << "\n"
            << "  site file:     " << files.site_file << "\n"
            << "  database:      " << files.database << " (SQLite)\n"
            << "  log file:      " << files.log_file << "\n";
}

int RunInit(const GlobalOptions& globals, bool sample_data) {
  try {
    ApplyGlobalOptions(globals);
  } catch (...) {
    std::cerr << "talvo init: " << LaidOutFailure(CurrentFailure());
    return kExitUsage;
  }
  try {
    std::string path = framework::ConfigurationPath();
    if (!std::filesystem::exists(path)) {
      ReportStarter(WriteStarterConfiguration(path));
    } else {
      std::cerr << "talvo init: using the configuration "
                << std::filesystem::absolute(path).lexically_normal().string() << "\n";
    }
    std::cerr << "talvo init: " << UpgradeContractDatabase() << std::endl;
    if (sample_data) std::cerr << "talvo init: " << AddSampleContracts() << std::endl;
    return kExitOk;
  } catch (...) {
    std::cerr << "talvo init: failed\n" << LaidOutFailure(CurrentFailure());
    return kExitFailure;
  }
}

}  // namespace

void AddInitCommand(CLI::App& app, const GlobalOptions& globals, int& exit_code) {
  auto sample_data = std::make_shared<bool>(false);
  CLI::App* init = app.add_subcommand(
      "init",
      "Create or upgrade the contract database named by the site configuration. With no "
      "configuration file, first write a starter one (talvo.xml, or the --config path) using an "
      "embedded SQLite database talvo.db beside it, a site folder and a log file.");
  init->add_flag("--sample-data", *sample_data, "Also add a sample contract header with lines");
  init->callback(
      [&globals, &exit_code, sample_data] { exit_code = RunInit(globals, *sample_data); });
}

}  // namespace talvo::app
