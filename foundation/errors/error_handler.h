// Capture, layout, logging and re-raising of failures.
//
// The "failure being handled" is the exception of the innermost active catch
// handler (std::current_exception).  RaiseError and CaptureError are meant to
// be called from inside a handler; outside one there is no failure and
// RaiseError returns without doing anything.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvo {

struct ErrorRecord {
  int32_t number = 0;
  std::string source;
  std::string description;
  std::string help_file;
  int32_t help_context = 0;
};

// "Talvo Contracts": the source of failures raised with an empty source.
std::string GetApplicationIdentifier();
// "Norde Suite".
std::string GetNordeAppIdentifier();
// -2147220480: the user-error base plus 1024, where error label numbers start.
int32_t GetErrorBaseNumber();

// The failure being handled as an ErrorRecord whose description is already
// laid out for `source`.  Number 0 when no failure is being handled.
// `info`, when given, is the text of the " INFO: " line.
using ErrorInfo = std::optional<std::string>;
ErrorRecord CaptureError(std::string_view source, const ErrorInfo& info = std::nullopt);

// "\r\nERROR 0x<hex>\r\n METHOD: <source>\r\n DESC: <description>.\r\n" and,
// when `info` is given, " INFO: <info>.\r\n".
std::string FormatErrorText(std::string_view description, int32_t number, std::string_view source,
                            const ErrorInfo& info = std::nullopt);

// Where logged failures go: the error log installs itself here when it is
// registered (the log is a component, a layer above this frame).  Without
// a sink, entries go to standard error.  The sink may throw; LogError's
// callers ignore its failures.
using ErrorLogSink = std::function<void(const std::string& source, const std::string& text)>;
void SetErrorLogSink(ErrorLogSink sink);

// Writes one entry to the error log.  Callers ignore its failures.
void LogError(const ErrorRecord& record, std::string_view source,
              const ErrorInfo& info = std::nullopt);

// Logs the failure being handled and raises it again with its number and
// source and the laid-out description.  Returns only when no failure is
// being handled.
void RaiseError(std::string_view source, const ErrorInfo& info = std::nullopt);

// True while a failure is being handled on this thread (inside a catch
// handler, or in code called from one).
inline bool HandlingFailure() {
  return std::current_exception() != nullptr;
}

}  // namespace talvo
