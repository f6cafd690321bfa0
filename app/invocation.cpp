/*
 * Turns a JSON request body into a CallRequest, admits or refuses it against a CallablePolicy, and
 * then creates the named component and calls its method by name. Mistakes in the request's shape
 * are thrown as json::JsonDecodeError with the request's path in front. Unknown names become
 * NameNotFound, with the program as their source. DecodeServedRequest checks the names before
 * DecodeCallRequest reads any argument. RunRequest puts InvokeRequest and OutcomeJson in one
 * TransactionScope, so the outcome is encoded before the commit.
 */
#include "app/invocation.h"

#include "foundation/components/object_context.h"

#include "app/failure_report.h"
#include "foundation/components/component_host.h"

namespace talvo::app {
namespace {

// Failures of the request itself come from the program, not a component.
constexpr const char* kProgramSource = "talvo";

// The reason is prefixed with the request's path, as in "calls[2]: unexpected member \"x\"", so a
// failure inside a batch names the call it came from.
[[noreturn]] void BadRequest(const std::string& path, const std::string& reason) {
  throw json::JsonDecodeError(path + ": " + reason);
}

// The caller must already know that body is an object. A missing member fails at path, while a
// non-text or empty text fails at path.name, as in "calls[0].method".
std::string TextMember(const json::Json& body, const char* name, const std::string& path) {
  if (!body.contains(name)) BadRequest(path, std::string("the member \"") + name + "\" is missing");
  const json::Json& value = body[name];
  if (!value.is_string() || value.get<std::string>().empty()) {
    BadRequest(path + "." + name, "expected a non-empty text");
  }
  return value.get<std::string>();
}

void RequireRegistered(const std::string& prog_id) {
  // The registry is asked before GetComponent is called, so an unknown name is refused before
  // anything is created.
  if (ComponentRegistry::Instance().Has(prog_id)) return;
  throw NameNotFound(err::kCannotCreateObject, kProgramSource,
                     "Unknown component: no component is registered as '" + prog_id +
                         "' (talvo components lists them)");
}

// A null table, or one with no names, lets every name through. Only a class that lists its methods
// is checked here.
void RequireMethod(const std::string& prog_id, const std::string& method,
                   const MethodTable* table) {
  // A class without a by-name table answers names of its own in Invoke.
  if (!table || table->names().empty() || table->Find(method)) return;
  // The table's names are joined with ", " in the table's order, e.g. "Post, Reverse", so the
  // message shows what the caller could have meant.
  std::string known;
  for (const std::string& name : table->names()) known += (known.empty() ? "" : ", ") + name;
  throw NameNotFound(err::kNoSuchMethod, kProgramSource,
                     prog_id + " has no method '" + method + "' (its methods: " + known + ")");
}

}  // namespace

CallRequest DecodeCallRequest(const json::Json& body, const std::string& path) {
  // Any member other than progid, method and args is refused before a value is read, so a misspelt
  // "arg" fails instead of being ignored. When args is left out, the argument list stays empty.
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
      // Each argument is decoded in order with its own path, e.g. "calls[1].args[0]", so a
      // decoding failure points at the exact argument.
      request.args.push_back(json::Decode(args[i], path + ".args[" + std::to_string(i) + "]"));
    }
  }
  return request;
}

void AdmitServedNames(const std::string& prog_id, const std::string& method,
                      const CallablePolicy& policy) {
  RequireRegistered(prog_id);
  // A pair the policy allows outright skips the method table. Otherwise RequireMethod runs first,
  // so a name the class does not have fails as not found (404) and not as a refusal (403). Only
  // after that does policy.Check throw.
  if (policy.Allows(prog_id, method)) return;
  RequireMethod(prog_id, method, ClassMethodTable(prog_id));  // a misspelt name is no refusal
  policy.Check(prog_id, method);
}

CallRequest DecodeServedRequest(const json::Json& body, const std::string& path,
                                const CallablePolicy& policy) {
  // Names are admitted early only when the body is an object holding both members. Any other shape
  // is left to DecodeCallRequest, which rejects it with its own message.
  if (body.is_object() && body.contains("progid") && body.contains("method")) {
    AdmitServedNames(TextMember(body, "progid", path), TextMember(body, "method", path), policy);
  }
  CallRequest request = DecodeCallRequest(body, path);
  // The policy sees the arguments only once they have been decoded and the body's shape has
  // passed.
  policy.CheckArguments(request.prog_id, request.method, request.args);
  return request;
}

Variant InvokeRequest(CallRequest& request) {
  RequireRegistered(request.prog_id);
  ObjectPtr object = GetComponent(request.prog_id);
  // The cast is null for an object that is not a Component. RequireMethod then lets the name
  // through, and Invoke judges it. Arguments go by reference, so values written back by the method
  // land in request.args.
  auto component = std::dynamic_pointer_cast<Component>(object);
  RequireMethod(request.prog_id, request.method, component ? &component->Methods() : nullptr);
  return object->Invoke(request.method, request.args);
}

json::Json OutcomeJson(const Variant& result, const VariantList& args) {
  json::Json outcome = json::Json::object();
  outcome["result"] = json::Encode(result);
  json::Json encoded = json::Json::array();
  for (const Variant& arg : args) encoded.push_back(json::Encode(arg));
  outcome["args"] = std::move(encoded);
  return outcome;
}

json::Json RunRequest(CallRequest& request) {
  // OutcomeJson runs before Commit, so a failure while encoding also rolls back. If Invoke throws,
  // Commit is never reached.
  TransactionScope scope;  // rolls back unless Commit is reached
  Variant result = InvokeRequest(request);
  json::Json outcome = OutcomeJson(result, request.args);
  scope.Commit();
  return outcome;
}

}  // namespace talvo::app
