// talvo components: the registered programmatic identifiers and their methods.
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "app/commands.h"
#include "app/failure_report.h"
#include "app/global_options.h"
#include "app/served_methods.h"
#include "foundation/components/component_host.h"

namespace talvo::app {
namespace {

// "ConvertAmount(from, to, amount, [date])": optional parameters in
// brackets, by-reference ones marked "&".
std::string Signature(const json::Json& method) {
  // The keys read here are the ones MethodJson writes, so a renamed key must change in both
  // places.
  std::string text = method["name"].get<std::string>() + "(";
  size_t required = method["required"].get<size_t>();
  const json::Json& parameters = method["parameters"];
  for (size_t i = 0; i < parameters.size(); ++i) {
    std::string name = (parameters[i]["byReference"].get<bool>() ? "&" : "") +
                       parameters[i]["name"].get<std::string>();
    // With required 3 and the parameters from, to, amount and date, this gives
    // "ConvertAmount(from, to, amount, [date]".
    text += (i == 0 ? "" : ", ") + (i < required ? name : "[" + name + "]");
  }
  // The closing bracket is followed by two spaces and the exposure name, for example "  served".
  return text + ")  " + method["exposure"].get<std::string>();
}

json::Json MethodJson(const std::string& prog_id, const MethodTable::Method& method) {
  json::Json parameters = json::Json::array();
  for (const Parameter& parameter : method.parameters) {
    parameters.push_back({{"name", parameter.name}, {"byReference", parameter.by_reference}});
  }
  json::Json entry = json::Json::object();
  entry["name"] = method.name;
  entry["required"] = method.required;
  entry["total"] = method.total();
  entry["parameters"] = std::move(parameters);
  entry["internal"] = method.internal();
  // The exposure comes from served_methods.h, not from the table, so the listing shows what talvo
  // serve would do with the method.
  entry["exposure"] = std::string(ExposureName(DefaultExposure(prog_id, method.name)));
  return entry;
}

// The methods of one class, read from its by-name table.  A class that
// cannot be made here is listed without methods.
json::Json MethodsOf(const std::string& prog_id) {
  json::Json methods = json::Json::array();
  const MethodTable* table = ClassMethodTable(prog_id);
  // A class without a table gets an empty method list rather than a failure.
  if (!table) return methods;
  // Find is given only names the table itself lists, so the pointer it returns is dereferenced
  // without a check.
  for (const std::string& name : table->names())
    methods.push_back(MethodJson(prog_id, *table->Find(name)));
  return methods;
}

int RunComponents(const GlobalOptions& globals, bool as_json) {
  try {
    // A bad global option ends the command with the usage code before anything is listed.
    ApplyGlobalOptions(globals);
  } catch (...) {
    std::cerr << "talvo components: " << LaidOutFailure(CurrentFailure());
    return kExitUsage;
  }
  json::Json listing = json::Json::object();
  // When listing one class fails, its reason goes to standard error and the class is listed empty.
  // The other classes still appear, and the exit code stays kExitOk.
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
  // The text form prints from the JSON already built, in the order the object gives its keys.
  for (const auto& [prog_id, methods] : listing.items()) {
    std::cout << prog_id << "\n";
    for (const auto& method : methods) std::cout << "  " << Signature(method) << "\n";
  }
  return kExitOk;
}

}  // namespace

void AddComponentsCommand(CLI::App& app, const GlobalOptions& globals, int& exit_code) {
  // The flag lives on the heap and is shared with the callback. CLI11 writes it during parsing and
  // runs the callback after this function has returned.
  auto as_json = std::make_shared<bool>(false);
  CLI::App* components = app.add_subcommand(
      "components",
      "List the registered programmatic identifiers and their methods with their arguments: "
      "[optional], &by-reference, and what talvo serve does with each by default: served, "
      "refused (a site may open it by name), internal (the components' own; only its full "
      "name opens it) or never (it answers credentials).");
  components->add_flag("--json", *as_json, "Print the listing as JSON");
  components->callback(
      [&globals, &exit_code, as_json] { exit_code = RunComponents(globals, *as_json); });
}

}  // namespace talvo::app
