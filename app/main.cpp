// talvo: the command-line program of Talvo Contracts.  Results go to
// standard output, progress and failures to standard error.
#include <CLI/CLI.hpp>

#include "app/all_components.h"
#include "app/commands.h"
#include "app/failure_report.h"
#include "app/global_options.h"

int main(int argc, char** argv) {
  using namespace talvo::app;
  talvo::RegisterAllComponents();

  CLI::App app{
      "talvo - Talvo Contracts, the contract-management back-end.\n"
      "Run 'talvo COMMAND --help' for the options of a command."};
  app.require_subcommand(1);
  app.fallthrough();  // global options may also follow the sub-command

  GlobalOptions globals;
  AddGlobalOptions(app, globals);
  int exit_code = kExitOk;
  AddInitCommand(app, globals, exit_code);
  AddCallCommand(app, globals, exit_code);
  AddServeCommand(app, globals, exit_code);
  AddComponentsCommand(app, globals, exit_code);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int code = app.exit(error);  // prints help, or the mistake and a hint
    return code == 0 ? kExitOk : kExitUsage;
  }
  return exit_code;
}
