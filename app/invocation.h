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

// Creates the component (joining the current transaction scope) and calls
// the method; by-reference arguments are written back into request.args.
// An unknown identifier or method fails with 429 / 438 before anything is
// created or logged.
Variant InvokeRequest(CallRequest& request);

// InvokeRequest for a client of the server: a method the site does not
// serve fails (err::kPermissionDenied) before anything is created.
Variant InvokeServedRequest(CallRequest& request, const CallablePolicy& policy);

// {"result": ..., "args": [...]}: the result and the arguments after the call.
json::Json OutcomeJson(const Variant& result, const VariantList& args);

// InvokeServedRequest in a transaction of its own, committed when the call
// succeeds; the outcome as OutcomeJson gives it.
json::Json RunServedRequest(CallRequest& request, const CallablePolicy& policy);

}  // namespace talvo::app
