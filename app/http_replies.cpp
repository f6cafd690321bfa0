#include "app/http_replies.h"

#include <iostream>

#include <httplib.h>

#include "app/failure_report.h"

namespace talvo::app {

// How long a client should wait before asking again when the database is
// unavailable: long enough for a restart or a failover to be noticed.
constexpr const char* kRetryAfterSeconds = "5";

void Reply(httplib::Response& response, int status, const json::Json& body) {
  response.status = status;
  if (status == 503) response.set_header("Retry-After", kRetryAfterSeconds);
  response.set_content(json::Dump(body), "application/json");
}

json::Json ClientFailureJson(const Failure& failure) {
  json::Json body = FailureJson(failure);
  if (body["error"]["description"].get_ref<const std::string&>() != failure.description()) {
    // One write per line, so that lines of concurrent requests do not interleave.
    std::cerr << "talvo serve: failure answered without its paths: " + LaidOutFailure(failure)
              << std::flush;
  }
  return body;
}

void ReplyFailure(httplib::Response& response, int status, const Failure& failure) {
  Reply(response, status, ClientFailureJson(failure));
}

void ReplyCurrentFailure(httplib::Response& response) {
  ReplyFailure(response, HttpStatusFor(CurrentFailureKind()), CurrentFailure());
}

}  // namespace talvo::app
