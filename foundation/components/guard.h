// The failure frame of every public operation and shared procedure.
//
//   Guard(source, Votes::Yes, [&] { ...; VoteComplete(); return result; });
//
// runs the body; on failure it votes abort (when the operation votes), lets
// RAII release what the body opened, and calls RaiseError with `source`
// (deliverable.class.method), which logs the failure and raises it again
// with the laid-out description.  Operations that vote call VoteComplete
// themselves at the end of their success path.
//
// Entered while a failure is already being handled (cleanup on a failure
// path), the body runs unguarded: the failure that gets reported is the one
// being handled, not a secondary one.
//
// Component members use Component::Guard, which also enters the object's
// context for the call and then applies this frame.
#pragma once

#include <string_view>

#include "foundation/errors/error_handler.h"

namespace talvo {

enum class Votes { No, Yes };

// Votes of the object whose call is running on this thread; nothing
// outside any component call.
void VoteAbort();
void VoteComplete();

// `info`, when given, is the text of the failure's " INFO: " line.
template <class Body>
auto Guard(std::string_view source, Votes votes, const ErrorInfo& info, Body&& body)
    -> decltype(body()) {
  if (HandlingFailure()) return body();
  try {
    return body();
  } catch (...) {
    if (votes == Votes::Yes) VoteAbort();
    RaiseError(source, info);
    throw;  // not reached: a failure is being handled
  }
}

template <class Body>
auto Guard(std::string_view source, Votes votes, Body&& body) -> decltype(body()) {
  return Guard(source, votes, std::nullopt, std::forward<Body>(body));
}

template <class Body>
auto Guard(std::string_view source, Body&& body) -> decltype(body()) {
  return Guard(source, Votes::No, std::forward<Body>(body));
}

}  // namespace talvo
