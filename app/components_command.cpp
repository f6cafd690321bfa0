// talvo components: the registered programmatic identifiers and their methods.
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "app/commands.h"
#include "app/failure_report.h"
#include "app/global_options.h"
#include "foundation/components/component_host.h"

namespace talvo::app {
namespace {

std::string ArgumentCount(const MethodTable::Method& method) {
  if (method.required == method.total) return std::to_string(method.total);
  return std::to_string(method.required) + ".." + std::to_string(method.total);
}

// The methods of one class.  Instances are made directly (outside any
// transaction) only to read their tables; a class that cannot be made
// here (a substitute that needs the configuration, say) is listed without.
json::Json MethodsOf(const std::string& prog_id) {
  json::Json methods = json::Json::array();
  auto component = std::dynamic_pointer_cast<Component>(CreateDirect(prog_id));
  if (!component) return methods;
  const MethodTable& table = component->Methods();
  for (const std::string& name : table.names()) {
    const MethodTable::Method* method = table.Find(name);
    json::Json entry = json::Json::object();
    entry["name"] = name;
    entry["required"] = method->required;
    entry["total"] = method->total;
    methods.push_back(std::move(entry));
  }
  return methods;
}

int RunComponents(const GlobalOptions& globals, bool as_json) {
  try {
    ApplyGlobalOptions(globals);
  } catch (...) {
    std::cerr << "talvo components: " << LaidOutFailure(CurrentFailure());
    return kExitUsage;
  }
  json::Json listing = json::Json::object();
  for (const std::string& prog_id : ComponentRegistry::Instance().ProgIds()) {
    try {
      listing[prog_id] = MethodsOf(prog_id);
    } catch (...) {
      listing[prog_id] = json::Json::array();
      std::cerr << "talvo components: cannot list the methods of " << prog_id << ": "
                << CurrentFailure().description() << "\n";
    }
  }
  if (as_json) {
    std::cout << json::Dump(listing, 2) << std::endl;
    return kExitOk;
  }
  for (const auto& [prog_id, methods] : listing.items()) {
    std::cout << prog_id << "\n";
    for (const auto& method : methods) {
      MethodTable::Method shape{method["name"], method["required"], method["total"], {}};
      std::cout << "  " << shape.name << " (" << ArgumentCount(shape) << ")\n";
    }
  }
  return kExitOk;
}

}  // namespace

void AddComponentsCommand(CLI::App& app, const GlobalOptions& globals, int& exit_code) {
  auto as_json = std::make_shared<bool>(false);
  CLI::App* components = app.add_subcommand(
      "components",
      "List the registered programmatic identifiers and their methods with the number of "
      "arguments each takes (\"2..4\": two required, two optional).");
  components->add_flag("--json", *as_json, "Print the listing as JSON");
  components->callback(
      [&globals, &exit_code, as_json] { exit_code = RunComponents(globals, *as_json); });
}

}  // namespace talvo::app
