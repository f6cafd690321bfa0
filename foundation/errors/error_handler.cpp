/*
 * Turns the exception being handled into an ErrorRecord, lays its description out as the
 * multi-line error text, logs it, and throws it again as a Failure. CurrentFailure classifies the
 * exception by rethrowing it; CaptureError adds the default source and the layout; RaiseError
 * chains capture, logging and the throw. The log sink is one process-wide function guarded by
 * sink_mutex. LogError copies it under the lock and calls the copy after releasing it, so the sink
 * runs without the lock held.
 */
#include "foundation/errors/error_handler.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <new>

#include "foundation/errors/failure.h"

namespace talvo {
namespace {

// Every line of the laid-out error text ends in a carriage return and line feed.
constexpr const char* kLineBreak = "\r\n";

// Installed once at start-up, read on every logged failure.
std::mutex sink_mutex;
ErrorLogSink& Sink() {
  static ErrorLogSink sink;
  return sink;
}

// The five fields of the failure being handled.  Anything that is not a
// Failure is given a number of its own, never 0, so that it cannot be
// mistaken for "no failure".
ErrorRecord CurrentFailure() {
  ErrorRecord record;
  std::exception_ptr current = std::current_exception();
  // Outside any catch handler there is no exception, so the record keeps number 0, which callers
  // read as "no failure".
  if (!current) return record;
  try {
    // The exception is rethrown only so it can be matched by type. Failure must be caught before
    // std::exception, which it derives from, or its number, source and help fields would be lost.
    std::rethrow_exception(current);
  } catch (const Failure& failure) {
    record.number = failure.number();
    record.source = failure.source();
    record.description = failure.description();
    record.help_file = failure.help_file();
    record.help_context = failure.help_context();
  } catch (const std::bad_alloc&) {
    record.number = err::kOutOfMemory;
    record.description = "Out of memory";
  } catch (const std::exception& e) {
    record.number = err::kGenericFailure;
    record.description = e.what();
  } catch (...) {
    record.number = err::kGenericFailure;
    record.description = "Unknown failure";
  }
  return record;
}

}  // namespace

std::string GetApplicationIdentifier() {
  return "Talvo Contracts";
}
std::string GetNordeAppIdentifier() {
  return "Norde Suite";
}
int32_t GetErrorBaseNumber() {
  return static_cast<int32_t>(0x80040400u);
}

std::string FormatErrorText(std::string_view description, int32_t number, std::string_view source,
                            const ErrorInfo& info) {
  char hex[16];
  // Formats the number as unsigned hexadecimal, so negative numbers print as eight digits:
  // kGenericFailure gives "80004005" and kTypeMismatch (13) gives "D". Sixteen bytes hold the
  // eight digits and the terminator.
  std::snprintf(hex, sizeof hex, "%X", static_cast<uint32_t>(number));
  std::string text;
  text.reserve(description.size() + source.size() + 48);
  text += kLineBreak;
  text += "ERROR 0x";
  text += hex;
  text += kLineBreak;
  text += " METHOD: ";
  text += source;
  text += kLineBreak;
  text += " DESC: ";
  text += description;
  text += ".";
  text += kLineBreak;
  if (info) {
    text += " INFO: ";
    text += *info;
    text += ".";
    text += kLineBreak;
  }
  return text;
}

ErrorRecord CaptureError(std::string_view source, const ErrorInfo& info) {
  ErrorRecord record = CurrentFailure();
  // With no failure the record comes back unchanged, with number 0 and no layout.
  if (record.number == 0) return record;
  if (record.source.empty()) record.source = GetApplicationIdentifier();
  record.description = FormatErrorText(record.description, record.number, source, info);
  return record;
}

void SetErrorLogSink(ErrorLogSink sink) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  Sink() = std::move(sink);
}

void LogError(const ErrorRecord& record, std::string_view source, const ErrorInfo& info) {
  std::string text = FormatErrorText(record.description, record.number, source, info);
  // Copies the sink under the lock so that a concurrent SetErrorLogSink cannot replace it while it
  // runs.
  ErrorLogSink sink;
  {
    std::lock_guard<std::mutex> lock(sink_mutex);
    sink = Sink();
  }
  if (sink) {
    sink(record.source, text);
  } else {
    std::cerr << record.source << ": " << text << std::flush;
  }
}

void RaiseError(std::string_view source, const ErrorInfo& info) {
  ErrorRecord record = CaptureError(source, info);
  // Outside a handler it returns quietly, with nothing logged or thrown.
  if (record.number == 0) return;
  try {
    LogError(record, source, info);
  } catch (...) {
    // Logging never masks the failure being raised.
  }
  // Throws a new Failure, not the original exception, so a std::exception or an unknown exception
  // is raised again as a Failure carrying the number CurrentFailure gave it.
  throw Failure(record.number, record.source, record.description, record.help_file,
                record.help_context);
}

}  // namespace talvo
