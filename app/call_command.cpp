// talvo call PROGID METHOD [ARGS...]: one method call, arguments and result
// as JSON, in a transaction scope of its own.
#include <filesystem>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "app/commands.h"
#include "app/failure_report.h"
#include "app/global_options.h"
#include "app/invocation.h"
#include "foundation/components/object_context.h"
#include "foundation/framework/configuration.h"
#include "foundation/framework/log.h"

namespace talvo::app {
namespace {

struct CallOptions {
  std::string prog_id;
  std::string method;
  std::vector<std::string> args;
  bool pretty = false;
};

int RunCall(const GlobalOptions& globals, const CallOptions& options) {
  try {
    ApplyGlobalOptions(globals);
    // Without a site the failure below says so once; the log would repeat
    // it in the words of whichever component met it first.
    framework::LogToStandardErrorWithoutConfiguration(false);
    CallRequest request{options.prog_id, options.method, {}};
    for (size_t i = 0; i < options.args.size(); ++i) {
      request.args.push_back(json::DecodeText(options.args[i], "args[" + std::to_string(i) + "]"));
    }
    json::Json outcome;
    {
      // Commits when the call and the encoding of its outcome succeed; an
      // exception leaves the scope without Commit, which rolls back.
      TransactionScope scope;
      Variant result = InvokeRequest(request);
      outcome = OutcomeJson(result, request.args);
      scope.Commit();
    }
    std::cout << json::Dump(outcome, options.pretty ? 2 : -1) << std::endl;
    return kExitOk;
  } catch (...) {
    FailureKind kind = CurrentFailureKind();
    if (kind == FailureKind::Business && !std::filesystem::exists(framework::ConfigurationPath())) {
      // Without a site every component that needs one fails in its own
      // words; the cause is the same, so say it once.
      std::cerr << "talvo call: " << options.prog_id << "." << options.method
                << " failed: there is no configuration file " << framework::ConfigurationPath()
                << "; run 'talvo init' to create one (or give --config)\n";
      return kExitFailure;
    }
    std::cerr << "talvo call: " << options.prog_id << "." << options.method << " failed\n"
              << LaidOutFailure(CurrentFailure());
    return ExitCodeFor(kind);
  }
}

}  // namespace

void AddCallCommand(CLI::App& app, const GlobalOptions& globals, int& exit_code) {
  auto options = std::make_shared<CallOptions>();
  CLI::App* call = app.add_subcommand(
      "call",
      "Call a registered component method by name. Each ARG is one JSON value, e.g. '\"text\"', "
      "42, 1.5, true, null, [1,2], {\"KEY\":\"value\"}, {\"$currency\":\"12.3400\"}, "
      "{\"$date\":\"2026-12-11\"}. Prints {\"result\":...,\"args\":[...]} (args after the call, "
      "by-reference arguments written back). Exit 1: the called method failed; exit 2: bad JSON, "
      "unknown component or method, wrong argument kinds or count; exit 3: the database did not "
      "answer (try again).");
  call->add_option("PROGID", options->prog_id, "Programmatic identifier, e.g. TalvoUtility.String")
      ->required();
  call->add_option("METHOD", options->method, "Method name (case does not matter)")->required();
  call->add_option("ARGS", options->args,
                   "Arguments, one JSON value each (use -- before "
                   "arguments that start with --)");
  call->add_flag("--pretty", options->pretty, "Indent the JSON output");
  call->callback([&globals, &exit_code, options] { exit_code = RunCall(globals, *options); });
}

}  // namespace talvo::app
