// The HTTP/JSON endpoint of `talvo serve`:
//
//   GET  /health   -> 200 {"status":"ok","database":"ok"} after a trivial query
//                  (503 {"status":"unavailable",...} when the database does not answer)
//   POST /call     {"progid":..., "method":..., "args":[...]}
//                  -> 200 {"result":..., "args":[...]}
//   POST /batch    {"calls":[{...}, ...]}  all calls in one transaction scope
//                  -> 200 {"results":[{"result":..., "args":[...]}, ...]}
//   POST /upload   multipart/form-data: one attachment (upload_endpoint.h)
//
// Failures answer {"error":{"number","hex","source","description"}} (a batch
// adds "index": the failing call, null when the commit itself failed;
// descriptions leave the server's paths out) with 400 (malformed JSON, wrong
// argument kinds or count), 401 (missing or wrong token), 403 (a method the
// token may not call: callable_policy.h; a foreign Host or Origin:
// browser_rules.h), 404 (unknown component, method or path), 405 (a known
// path asked with another method), 411 (a body sent without
// Content-Length, e.g. chunked: the limit could not be checked before
// reading), 413 (body declared too large, refused unread), 415 (/call or
// /batch without a JSON content type) or 422 (the called method failed).
// How connections are taken (timeouts, limits per client) is in
// http_connections.h.
// Every request is answered on the thread that received it; the server
// stays up after any bad request.
#pragma once

#include <cstddef>
#include <string>

#include "app/access_tokens.h"
#include "app/browser_rules.h"

namespace httplib {
class Server;
}

namespace talvo::app {

struct ServiceSettings {
  AccessTokens tokens;  // none: no token required (loopback only)
  BrowserRules browser{"127.0.0.1", {}, {}};
  size_t max_body = 1024 * 1024;
  bool log_requests = true;  // one line per request on standard error
};

void InstallRoutes(httplib::Server& server, const ServiceSettings& settings);

}  // namespace talvo::app
