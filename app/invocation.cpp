#include "app/invocation.h"

#include "foundation/components/object_context.h"

#include "app/failure_report.h"
#include "foundation/components/component_host.h"

namespace talvo::app {
namespace {

// Failures of the request itself come from the program, not a component.
constexpr const char* kProgramSource = "talvo";

[[noreturn]] void BadRequest(const std::string& path, const std::string& reason) {
  throw json::JsonDecodeError(path + ": " + reason);
}

std::string TextMember(const json::Json& body, const char* name, const std::string& path) {
  if (!body.contains(name)) BadRequest(path, std::string("the member \"") + name + "\" is missing");
  const json::Json& value = body[name];
  if (!value.is_string() || value.get<std::string>().empty()) {
    BadRequest(path + "." + name, "expected a non-empty text");
  }
  return value.get<std::string>();
}

void CheckMethodExists(const ObjectPtr& object, const CallRequest& request) {
  auto component = std::dynamic_pointer_cast<Component>(object);
  if (!component) return;
  const MethodTable& table = component->Methods();
  // A class without a by-name table answers names of its own in Invoke.
  if (table.names().empty() || table.Find(request.method)) return;
  std::string known;
  for (const std::string& name : table.names()) known += (known.empty() ? "" : ", ") + name;
  throw NameNotFound(err::kNoSuchMethod, kProgramSource,
                     component->ClassName() + " has no method '" + request.method +
                         "' (its methods: " + known + ")");
}

}  // namespace

CallRequest DecodeCallRequest(const json::Json& body, const std::string& path) {
  if (!body.is_object()) BadRequest(path, "expected an object with progid, method and args");
  for (const auto& member : body.items()) {
    if (member.key() != "progid" && member.key() != "method" && member.key() != "args") {
      BadRequest(path, "unexpected member \"" + member.key() + "\"");
    }
  }
  CallRequest request{TextMember(body, "progid", path), TextMember(body, "method", path), {}};
  if (body.contains("args")) {
    const json::Json& args = body["args"];
    if (!args.is_array()) BadRequest(path + ".args", "expected an array of arguments");
    for (size_t i = 0; i < args.size(); ++i) {
      request.args.push_back(json::Decode(args[i], path + ".args[" + std::to_string(i) + "]"));
    }
  }
  return request;
}

Variant InvokeRequest(CallRequest& request) {
  if (!ComponentRegistry::Instance().Has(request.prog_id)) {
    throw NameNotFound(err::kCannotCreateObject, kProgramSource,
                       "Unknown component: no component is registered as '" + request.prog_id +
                           "' (talvo components lists them)");
  }
  ObjectPtr object = GetComponent(request.prog_id);
  CheckMethodExists(object, request);
  return object->Invoke(request.method, request.args);
}

Variant InvokeServedRequest(CallRequest& request, const CallablePolicy& policy) {
  policy.Check(request.prog_id, request.method);
  return InvokeRequest(request);
}

json::Json OutcomeJson(const Variant& result, const VariantList& args) {
  json::Json outcome = json::Json::object();
  outcome["result"] = json::Encode(result);
  json::Json encoded = json::Json::array();
  for (const Variant& arg : args) encoded.push_back(json::Encode(arg));
  outcome["args"] = std::move(encoded);
  return outcome;
}

json::Json RunServedRequest(CallRequest& request, const CallablePolicy& policy) {
  TransactionScope scope;  // rolls back unless Commit is reached
  Variant result = InvokeServedRequest(request, policy);
  json::Json outcome = OutcomeJson(result, request.args);
  scope.Commit();
  return outcome;
}

}  // namespace talvo::app
