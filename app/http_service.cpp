#include "app/http_service.h"

#include <iostream>

#include <httplib.h>

#include "app/database_health.h"
#include "app/failure_report.h"
#include "app/invocation.h"
#include "app/upload_endpoint.h"
#include "foundation/components/object_context.h"

namespace talvo::app {
namespace {

constexpr const char* kServerSource = "talvo serve";

void Reply(httplib::Response& response, int status, const json::Json& body) {
  response.status = status;
  response.set_content(json::Dump(body), "application/json");
}

// Answers the exception being handled.
void ReplyCurrentFailure(httplib::Response& response) {
  Reply(response, HttpStatusFor(CurrentFailureKind()), FailureJson(CurrentFailure()));
}

// Compares without stopping at the first difference, so that the answer
// time does not tell how much of a guessed token was right.  `expected` is
// never empty.
bool SameToken(const std::string& given, const std::string& expected) {
  unsigned char difference = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i % expected.size()]);
  }
  return difference == 0;
}

bool Authorised(const httplib::Request& request, const std::string& token) {
  if (token.empty()) return true;
  const std::string prefix = "Bearer ";
  std::string header = request.get_header_value("Authorization");
  return header.rfind(prefix, 0) == 0 && SameToken(header.substr(prefix.size()), token);
}

void ReplyRefusal(httplib::Response& response, int status, const std::string& description) {
  Reply(response, status,
        FailureJson(Failure(err::kInvalidProcedureCall, kServerSource, description)));
}

std::string TooLarge(size_t max_body) {
  return "The request body is larger than " + std::to_string(max_body) + " bytes";
}

// Runs before the body is read.  The body limit is only enforced for a
// declared Content-Length (the HTTP library reads chunked and unframed
// bodies without a limit), so a body without one is refused unread; so is
// a body declared larger than the limit (the library would read it all
// before refusing it).
httplib::Server::HandlerResponse CheckBeforeReading(const httplib::Request& request,
                                                    httplib::Response& response,
                                                    const std::string& token, size_t max_body) {
  if (!Authorised(request, token)) {
    response.set_header("WWW-Authenticate", "Bearer");
    ReplyRefusal(response, 401,
                 "Missing or wrong access token: send \"Authorization: Bearer <token>\"");
    return httplib::Server::HandlerResponse::Handled;
  }
  bool has_body = request.method != "GET" && request.method != "HEAD";
  if (has_body &&
      (request.has_header("Transfer-Encoding") || !request.has_header("Content-Length"))) {
    response.set_header("Connection", "close");
    ReplyRefusal(response, 411, "Send the request body with a Content-Length header");
    return httplib::Server::HandlerResponse::Handled;
  }
  if (has_body && request.get_header_value<uint64_t>("Content-Length") > max_body) {
    response.set_header("Connection", "close");
    ReplyRefusal(response, 413, TooLarge(max_body));
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

void HandleCall(const httplib::Request& http_request, httplib::Response& response,
                const CallablePolicy& policy) {
  try {
    CallRequest request = DecodeCallRequest(json::ParseDocument(http_request.body), "request");
    Reply(response, 200, RunServedRequest(request, policy));
  } catch (...) {
    ReplyCurrentFailure(response);
  }
}

std::vector<CallRequest> DecodeBatch(const std::string& body) {
  json::Json document = json::ParseDocument(body);
  if (!document.is_object() || document.size() != 1 || !document.contains("calls") ||
      !document["calls"].is_array()) {
    throw json::JsonDecodeError(
        "request: expected {\"calls\": [{\"progid\":..., \"method\":..., "
        "\"args\":[...]}, ...]}");
  }
  std::vector<CallRequest> calls;
  const json::Json& items = document["calls"];
  for (size_t i = 0; i < items.size(); ++i) {
    calls.push_back(DecodeCallRequest(items[i], "calls[" + std::to_string(i) + "]"));
  }
  return calls;
}

// Every call is decoded before the first runs, so that a malformed batch
// changes nothing.  The calls share one transaction scope: the first
// failure stops the batch and rolls back what the earlier calls did.
void HandleBatch(const httplib::Request& http_request, httplib::Response& response,
                 const CallablePolicy& policy) {
  std::vector<CallRequest> calls;
  try {
    calls = DecodeBatch(http_request.body);
  } catch (...) {
    ReplyCurrentFailure(response);
    return;
  }
  json::Json results = json::Json::array();
  json::Json index = nullptr;
  try {
    TransactionScope scope;
    for (size_t i = 0; i < calls.size(); ++i) {
      index = i;
      Variant result = InvokeServedRequest(calls[i], policy);
      results.push_back(OutcomeJson(result, calls[i].args));
    }
    index = nullptr;  // a failing commit belongs to no single call
    scope.Commit();
  } catch (...) {
    json::Json body = FailureJson(CurrentFailure());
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
    Reply(response, 503, json::Json{{"status", "unavailable"}, {"database", problem}});
  }
}

// Answers produced by the HTTP layer itself (no route, body too large) get
// the same JSON failure shape as the rest.
httplib::Server::HandlerResponse HandleHttpError(const httplib::Request& request,
                                                 httplib::Response& response, size_t max_body) {
  if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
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

}  // namespace

void InstallRoutes(httplib::Server& server, const ServiceSettings& settings) {
  server.set_payload_max_length(settings.max_body);
  std::string token = settings.token;
  size_t max_body = settings.max_body;
  server.set_pre_routing_handler(
      [token, max_body](const httplib::Request& request, httplib::Response& response) {
        return CheckBeforeReading(request, response, token, max_body);
      });
  server.Get("/health", HandleHealth);
  server.Post("/call", [policy = settings.callable](const httplib::Request& request,
                                                    httplib::Response& response) {
    HandleCall(request, response, policy);
  });
  server.Post("/batch", [policy = settings.callable](const httplib::Request& request,
                                                     httplib::Response& response) {
    HandleBatch(request, response, policy);
  });
  InstallUploadRoute(server, settings.callable);
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [max_body](const httplib::Request& request, httplib::Response& response) {
        return HandleHttpError(request, response, max_body);
      }));
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (...) {
          Failure failure = CurrentFailure();
          Reply(response, 500, FailureJson(failure));
        }
      });
  if (settings.log_requests) {
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
      // One write per line, so that lines of concurrent requests do not interleave.
      std::string line = "talvo serve: " + request.method + " " + request.path + " -> " +
                         std::to_string(response.status) + "\n";
      std::cerr << line << std::flush;
    });
  }
}

}  // namespace talvo::app
