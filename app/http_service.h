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
// adds "index": the failing call, null when the commit itself failed) with
// 400 (malformed JSON, wrong argument kinds or count), 401 (missing or wrong
// token), 403 (a method the site does not serve: callable_policy.h), 404
// (unknown component, method or path), 405 (a known path asked with another
// method), 411 (a body sent without Content-Length, e.g. chunked: the limit
// could not be checked before reading), 413 (body declared too large,
// refused unread) or 422 (the called method failed).  How connections are
// taken (timeouts, limits per client) is in http_connections.h.
// Every request is answered on the thread that received it; the server
// stays up after any bad request.
#pragma once

#include <cstddef>
#include <string>

#include "app/callable_policy.h"

namespace httplib {
class Server;
}

namespace talvo::app {

struct ServiceSettings {
  std::string token;  // empty: no token required (loopback only)
  size_t max_body = 1024 * 1024;
  bool log_requests = true;  // one line per request on standard error
  CallablePolicy callable;   // the methods clients may call
};

void InstallRoutes(httplib::Server& server, const ServiceSettings& settings);

}  // namespace talvo::app
