// Calls of registered component methods by name, as `talvo call` and
// `talvo serve` make them: the request decoded from JSON, each call run
// inside the caller's transaction scope, the outcome encoded back.
#pragma once

#include <string>
#include <vector>

#include "app/callable_policy.h"
#include "app/json_codec.h"
#include "foundation/values/variant.h"

namespace talvo::app {

struct CallRequest {
  std::string prog_id;
  std::string method;
  VariantList args;
};

// {"progid": "...", "method": "...", "args": [...]} ("args" may be left
// out).  `path` names the request in failures ("calls[2]").
CallRequest DecodeCallRequest(const json::Json& body, const std::string& path);

// Lets a client of the server call `prog_id`.`method`, before anything is
// created and before its arguments are read: an unknown component or
// method fails with 429 / 438 (404), a method the policy does not serve
// with err::kPermissionDenied (403).
void AdmitServedNames(const std::string& prog_id, const std::string& method,
                      const CallablePolicy& policy);

// DecodeCallRequest for a client of the server: the names are admitted
// before the arguments are decoded, and the decoded arguments are checked
// (secrets, paths) before the request is handed back.
CallRequest DecodeServedRequest(const json::Json& body, const std::string& path,
                                const CallablePolicy& policy);

// Creates the component (joining the current transaction scope) and calls
// the method; by-reference arguments are written back into request.args.
// An unknown identifier or method fails with 429 / 438 before anything is
// created or logged.
Variant InvokeRequest(CallRequest& request);

// {"result": ..., "args": [...]}: the result and the arguments after the call.
json::Json OutcomeJson(const Variant& result, const VariantList& args);

// InvokeRequest in a transaction of its own, committed when the call
// succeeds; the outcome as OutcomeJson gives it.
json::Json RunRequest(CallRequest& request);

}  // namespace talvo::app
