#include "app/http_service.h"

#include <iostream>

#include <httplib.h>

#include "app/database_health.h"
#include "app/failure_report.h"
#include "app/http_replies.h"
#include "app/invocation.h"
#include "app/upload_endpoint.h"
#include "foundation/components/object_context.h"

namespace talvo::app {
namespace {

constexpr const char* kServerSource = "talvo serve";

// What the checks before routing learnt of the request being answered: the
// same thread routes it, answers it and logs it.
struct RequestState {
  const AccessToken* token = nullptr;
  std::string calls;  // "Component.Method" of each call, for the log
};
thread_local RequestState current_request;

void ReplyRefusal(httplib::Response& response, int status, const std::string& description,
                  int32_t number = err::kInvalidProcedureCall) {
  ReplyFailure(response, status, Failure(number, kServerSource, description));
}

std::string TooLarge(size_t max_body) {
  return "The request body is larger than " + std::to_string(max_body) + " bytes";
}

void AddCorsHeaders(const httplib::Request& request, httplib::Response& response) {
  response.set_header("Access-Control-Allow-Origin", request.get_header_value("Origin"));
  response.set_header("Vary", "Origin");
  if (request.method == "OPTIONS") {
    response.set_header("Access-Control-Allow-Methods", "GET, POST");
    response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
    response.set_header("Access-Control-Max-Age", "600");
  }
}

// Host and Origin: what a browser sends on a page's behalf (browser_rules.h).
bool RefusedAsBrowser(const httplib::Request& request, httplib::Response& response,
                      const BrowserRules& rules) {
  if (!rules.HostAllowed(request.get_header_value("Host"))) {
    ReplyRefusal(response, 403,
                 "Permission denied: the Host header names none of this server's names (list "
                 "them in the key ServerName of section SERVE)",
                 err::kPermissionDenied);
    return true;
  }
  if (!request.has_header("Origin")) return false;
  if (!rules.OriginAllowed(request.get_header_value("Origin"))) {
    ReplyRefusal(response, 403,
                 "Permission denied: requests from web pages are refused (the page's origin is "
                 "not listed in the key AllowedOrigins of section SERVE)",
                 err::kPermissionDenied);
    return true;
  }
  AddCorsHeaders(request, response);
  if (request.method == "OPTIONS") {  // the preflight of an allowed origin
    response.status = 204;
    return true;
  }
  return false;
}

// Runs before the body is read.  The body limit is only enforced for a
// declared Content-Length (the HTTP library reads chunked and unframed
// bodies without a limit), so a body without one is refused unread; so is
// a body declared larger than the limit (the library would read it all
// before refusing it).
httplib::Server::HandlerResponse CheckBeforeReading(const httplib::Request& request,
                                                    httplib::Response& response,
                                                    const ServiceSettings& settings) {
  current_request = RequestState{};
  if (RefusedAsBrowser(request, response, settings.browser)) {
    return httplib::Server::HandlerResponse::Handled;
  }
  if (!settings.tokens.empty()) {
    current_request.token = settings.tokens.Match(request.get_header_value("Authorization"));
    if (!current_request.token) {
      response.set_header("WWW-Authenticate", "Bearer");
      ReplyRefusal(response, 401,
                   "Missing or wrong access token: send \"Authorization: Bearer <token>\"");
      return httplib::Server::HandlerResponse::Handled;
    }
  }
  bool has_body = request.method != "GET" && request.method != "HEAD";
  if (has_body &&
      (request.has_header("Transfer-Encoding") || !request.has_header("Content-Length"))) {
    response.set_header("Connection", "close");
    ReplyRefusal(response, 411, "Send the request body with a Content-Length header");
    return httplib::Server::HandlerResponse::Handled;
  }
  if (has_body && request.get_header_value<uint64_t>("Content-Length") > settings.max_body) {
    response.set_header("Connection", "close");
    ReplyRefusal(response, 413, TooLarge(settings.max_body));
    return httplib::Server::HandlerResponse::Handled;
  }
  if (request.method == "POST" && (request.path == "/call" || request.path == "/batch") &&
      !IsJsonContentType(request.get_header_value("Content-Type"))) {
    ReplyRefusal(response, 415,
                 "Send the request body as JSON with \"Content-Type: application/json\"");
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

// The methods the caller of the request being answered may call.
const CallablePolicy& CurrentPolicy(const ServiceSettings& settings) {
  return current_request.token ? current_request.token->callable : settings.tokens.open_callable();
}

void NoteCall(const std::string& prog_id, const std::string& method) {
  if (!current_request.calls.empty()) current_request.calls += ",";
  current_request.calls += prog_id + "." + method;
}

void HandleCall(const httplib::Request& http_request, httplib::Response& response,
                const CallablePolicy& policy) {
  try {
    CallRequest request =
        DecodeServedRequest(json::ParseDocument(http_request.body), "request", policy);
    NoteCall(request.prog_id, request.method);
    Reply(response, 200, RunRequest(request));
  } catch (...) {
    ReplyCurrentFailure(response);
  }
}

// Fills `calls` in order, so that on a failure its size is the index of
// the call that failed.
void DecodeBatch(const std::string& body, const CallablePolicy& policy,
                 std::vector<CallRequest>& calls) {
  json::Json document = json::ParseDocument(body);
  if (!document.is_object() || document.size() != 1 || !document.contains("calls") ||
      !document["calls"].is_array()) {
    throw json::JsonDecodeError(
        "request: expected {\"calls\": [{\"progid\":..., \"method\":..., "
        "\"args\":[...]}, ...]}");
  }
  const json::Json& items = document["calls"];
  for (size_t i = 0; i < items.size(); ++i) {
    calls.push_back(DecodeServedRequest(items[i], "calls[" + std::to_string(i) + "]", policy));
    NoteCall(calls.back().prog_id, calls.back().method);
  }
}

// Every call is decoded and admitted before the first runs, so that a
// malformed or refused batch changes nothing.  The calls share one
// transaction scope: the first failure stops the batch and rolls back what
// the earlier calls did.
void HandleBatch(const httplib::Request& http_request, httplib::Response& response,
                 const CallablePolicy& policy) {
  std::vector<CallRequest> calls;
  json::Json index = nullptr;
  try {
    DecodeBatch(http_request.body, policy, calls);
  } catch (...) {
    json::Json body = ClientFailureJson(CurrentFailure());
    // A call refused or unknown by name is named, so that the client knows
    // which one to drop.
    const FailureKind kind = CurrentFailureKind();
    if (kind == FailureKind::Forbidden || kind == FailureKind::NotFound) {
      body["index"] = calls.size();
    }
    Reply(response, HttpStatusFor(CurrentFailureKind()), body);
    return;
  }
  json::Json results = json::Json::array();
  try {
    TransactionScope scope;
    for (size_t i = 0; i < calls.size(); ++i) {
      index = i;
      Variant result = InvokeRequest(calls[i]);
      results.push_back(OutcomeJson(result, calls[i].args));
    }
    index = nullptr;  // a failing commit belongs to no single call
    scope.Commit();
  } catch (...) {
    json::Json body = ClientFailureJson(CurrentFailure());
    body["index"] = index;
    Reply(response, HttpStatusFor(CurrentFailureKind()), body);
    return;
  }
  json::Json body = json::Json::object();
  body["results"] = std::move(results);
  Reply(response, 200, body);
}

// The method each endpoint answers; null for a path that is none of them.
const char* AllowedMethod(const std::string& path) {
  if (path == "/health") return "GET";
  if (path == "/call" || path == "/batch" || path == "/upload") return "POST";
  return nullptr;
}

// 200 when the contract database answers a trivial query (or none is
// configured: components that need none still work), 503 when it does not.
void HandleHealth(const httplib::Request&, httplib::Response& response) {
  std::string problem = ContractDatabaseProblem();
  if (problem.empty()) {
    Reply(response, 200, json::Json{{"status", "ok"}, {"database", "ok"}});
  } else if (problem == "not configured") {
    Reply(response, 200, json::Json{{"status", "ok"}, {"database", problem}});
  } else {
    Reply(response, 503,
          json::Json{{"status", "unavailable"}, {"database", WithoutServerPaths(problem)}});
  }
}

// Answers produced by the HTTP layer itself (no route, body too large) get
// the same JSON failure shape as the rest.
httplib::Server::HandlerResponse HandleHttpError(const httplib::Request& request,
                                                 httplib::Response& response, size_t max_body) {
  if (!response.body.empty() || response.status == 204) {
    return httplib::Server::HandlerResponse::Unhandled;
  }
  std::string description;
  switch (response.status) {
    case 404:
      if (const char* allowed = AllowedMethod(request.path)) {
        response.status = 405;
        response.set_header("Allow", allowed);
        description = request.path + " answers " + allowed + " only, not " + request.method;
      } else {
        description = "No such endpoint: " + request.method + " " + request.path;
      }
      break;
    case 413:
      description = TooLarge(max_body);
      break;
    default:
      description = "HTTP " + std::to_string(response.status);
      break;
  }
  ReplyRefusal(response, response.status, description);
  return httplib::Server::HandlerResponse::Handled;
}

// One line per request: who called (the token's name, never the token),
// what and with which outcome.
void LogRequest(const httplib::Request& request, const httplib::Response& response) {
  std::string line = "talvo serve: " + request.method + " " + request.path;
  if (!current_request.calls.empty()) line += " " + current_request.calls;
  line += " -> " + std::to_string(response.status);
  if (current_request.token) line += " token=" + current_request.token->name;
  // One write per line, so that lines of concurrent requests do not interleave.
  std::cerr << line + "\n" << std::flush;
}

}  // namespace

void InstallRoutes(httplib::Server& server, const ServiceSettings& settings) {
  server.set_payload_max_length(settings.max_body);
  // The server keeps its own copy: handlers outlive the caller's settings.
  auto shared = std::make_shared<const ServiceSettings>(settings);
  server.set_pre_routing_handler(
      [shared](const httplib::Request& request, httplib::Response& response) {
        return CheckBeforeReading(request, response, *shared);
      });
  server.Get("/health", HandleHealth);
  server.Post("/call", [shared](const httplib::Request& request, httplib::Response& response) {
    HandleCall(request, response, CurrentPolicy(*shared));
  });
  server.Post("/batch", [shared](const httplib::Request& request, httplib::Response& response) {
    HandleBatch(request, response, CurrentPolicy(*shared));
  });
  InstallUploadRoute(server,
                     [shared]() -> const CallablePolicy& { return CurrentPolicy(*shared); });
  const size_t max_body = settings.max_body;
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [max_body](const httplib::Request& request, httplib::Response& response) {
        return HandleHttpError(request, response, max_body);
      }));
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (...) {
          ReplyFailure(response, 500, CurrentFailure());
        }
      });
  if (settings.log_requests) server.set_logger(LogRequest);
}

}  // namespace talvo::app
