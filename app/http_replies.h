// How every answer of `talvo serve` is written: JSON bodies, and failures
// in the one shape {"error": {...}} with the server's paths left out (the
// full text goes to the server's log).
#pragma once

#include "app/json_codec.h"
#include "foundation/errors/failure.h"

namespace httplib {
struct Response;
}

namespace talvo::app {

void Reply(httplib::Response& response, int status, const json::Json& body);
// A failure as FailureJson gives it; when the client's text differs from
// the full one, the full one is written to the server's log.
json::Json ClientFailureJson(const Failure& failure);
void ReplyFailure(httplib::Response& response, int status, const Failure& failure);
// Answers the exception being handled, its status by its kind.
void ReplyCurrentFailure(httplib::Response& response);

}  // namespace talvo::app
