// talvo: the command-line program of Talvo Contracts.  Results go to
// standard output, progress and failures to standard error.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "app/all_components.h"
#include "app/commands.h"
#include "app/failure_report.h"
#include "app/global_options.h"

namespace {

// CLI11 splits an argument written "[a,b]" into a list of its own.  The
// JSON array arguments of `talvo call` must stay whole: a leading blank
// (which the JSON reader ignores) keeps CLI11 from recognising them.
std::vector<std::string> ProtectJsonArrays(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  for (size_t i = 1; i < args.size(); ++i) {
    if (!args[i].empty() && args[i].front() == '[') args[i].insert(0, " ");
  }
  return args;
}

// The first argument that is neither an option nor an option's value:
// what the user meant as the command when none was recognised.
std::string FirstWord(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind('-', 0) != 0) return arg;
    if (arg.find('=') != std::string::npos) continue;
    const CLI::Option* option = app.get_option_no_throw(arg);
    if (option != nullptr && option->get_type_size() > 0) ++i;  // its value
  }
  return {};
}

}  // namespace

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
    std::vector<std::string> args = ProtectJsonArrays(argc, argv);
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    if (app.get_subcommands().empty()) {
      if (const std::string word = FirstWord(app, argc, argv); !word.empty()) {
        std::cerr << "talvo: unknown command '" << word
                  << "' (commands: init, call, serve, components; see talvo --help)\n";
        return kExitUsage;
      }
    }
    int code = app.exit(error);  // prints help, or the mistake and a hint
    return code == 0 ? kExitOk : kExitUsage;
  }
  return exit_code;
}
