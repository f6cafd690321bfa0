// How the program reports failures: the exit codes of the commands, the
// HTTP status of the server, and the layout of a failure on a terminal and
// in JSON.
#pragma once

#include <exception>
#include <string>

#include "app/json_codec.h"
#include "foundation/errors/failure.h"

namespace talvo::app {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;      // the call (or the command's work) failed
constexpr int kExitUsage = 2;        // bad command line, bad JSON, unknown name, wrong arguments
constexpr int kExitUnavailable = 3;  // the database could not be reached or timed out: try again

// What kind of mistake a failure reports, which decides exit code and HTTP
// status.  It follows from where the failure arose, not from its number: a
// type mismatch inside a method is the method's failure, the same number
// raised while converting an argument is the caller's mistake.
enum class FailureKind {
  BadRequest,  // malformed JSON, an argument of the wrong kind, the wrong count
  NotFound,    // unknown component or method
  Forbidden,   // a method the server does not serve on this site
  Business,    // anything the called method raised
  // The database did not answer: unreachable, refusing the login, or a
  // lock or statement timeout.  Nothing about the request is wrong; the
  // same request may succeed later.
  Unavailable,
};

// Raised for a component or method name that nothing answers to.
class NameNotFound : public Failure {
 public:
  using Failure::Failure;
};

// The kind of the exception being handled.
FailureKind CurrentFailureKind();
int ExitCodeFor(FailureKind kind);
int HttpStatusFor(FailureKind kind);

// The exception being handled as a Failure: a Failure as it is, anything
// else as the generic failure with its message.
Failure CurrentFailure();

// "0x80040467" (two's complement for negative numbers).
std::string HexNumber(int32_t number);

// The failure for a terminal: number in hex and decimal, source and the
// description, with the description's CR LF line breaks made plain.
std::string LaidOutFailure(const Failure& failure);

// `text` with every absolute path of the server cut to its last name
// ("/srv/site/Talvo/FILESTORAGE/x/1_offer.pdf" -> ".../1_offer.pdf"): what
// a client of the server may read of a failure.
std::string WithoutServerPaths(const std::string& text);

// {"error": {"number": n, "hex": "0x...", "source": s, "description": d}}
// for a client of the server: the description without server paths.
json::Json FailureJson(const Failure& failure);

}  // namespace talvo::app
