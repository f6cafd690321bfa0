/*
 * Classifies the exception being handled and turns it into an exit code, an HTTP status, and text
 * or JSON for the caller. CurrentFailureKind and CurrentFailure both rethrow the current
 * exception, so each must run inside a catch block. The kind picks the exit code or status. The
 * Failure feeds LaidOutFailure for the command line or FailureJson for a response body, and
 * FailureJson shortens server paths.
 */
#include "app/failure_report.h"

#include <cstdio>

#include "app/callable_policy.h"
#include "foundation/components/component.h"
#include "foundation/data_access/connection.h"
#include "foundation/data_access/database_error.h"
#include "foundation/errors/error_handler.h"

namespace talvo::app {

namespace {

// A failure of the database itself (its source is the data layer's, kept
// through every method's guard), not of what was asked of it.
bool IsDatabaseUnavailable(const Failure& failure) {
  // Only the two database engines' sources count; a connect or timeout number from any other
  // source stays a business failure.
  const bool from_database = failure.source() == db::DatabaseSource(db::Engine::SQLite) ||
                             failure.source() == db::DatabaseSource(db::Engine::PostgreSQL);
  return from_database && (failure.number() == db::kDatabaseCannotConnect ||
                           failure.number() == db::kDatabaseTimeout);
}

}  // namespace

FailureKind CurrentFailureKind() {
  // The handlers are tried in order: ArgumentFailure and NameNotFound come before Failure so that
  // each keeps its own kind.
  try {
    // Rethrows the exception in flight; outside a handler this calls std::terminate.
    throw;
  } catch (const json::JsonDecodeError&) {
    return FailureKind::BadRequest;
  } catch (const ArgumentFailure&) {
    return FailureKind::BadRequest;
  } catch (const NameNotFound&) {
    return FailureKind::NotFound;
  } catch (const Failure& failure) {
    // A permission failure counts as Forbidden only when the callable policy raised it; the same
    // number from another source is Business.
    if (failure.source() == kCallablePolicySource && failure.number() == err::kPermissionDenied) {
      return FailureKind::Forbidden;
    }
    if (IsDatabaseUnavailable(failure)) return FailureKind::Unavailable;
    return FailureKind::Business;
  } catch (...) {
    return FailureKind::Business;
  }
}

int ExitCodeFor(FailureKind kind) {
  switch (kind) {
    case FailureKind::Business:
      return kExitFailure;
    case FailureKind::Unavailable:
      return kExitUnavailable;
    // BadRequest, NotFound and Forbidden all map to the usage exit code.
    default:
      return kExitUsage;
  }
}

int HttpStatusFor(FailureKind kind) {
  switch (kind) {
    case FailureKind::BadRequest:
      return 400;
    case FailureKind::NotFound:
      return 404;
    case FailureKind::Forbidden:
      return 403;
    case FailureKind::Business:
      return 422;
    case FailureKind::Unavailable:
      return 503;
  }
  // Reached only for a value outside the named kinds.
  return 500;
}

Failure CurrentFailure() {
  try {
    throw;
  } catch (const Failure& failure) {
    return failure;
  } catch (const std::exception& error) {
    // A standard exception keeps its message under the application's identifier; anything else
    // gets a fixed text.
    return Failure(err::kGenericFailure, GetApplicationIdentifier(), error.what());
  } catch (...) {
    return Failure(err::kGenericFailure, GetApplicationIdentifier(), "Unknown failure");
  }
}

std::string HexNumber(int32_t number) {
  char buf[16];
  // The number is shown as its 32-bit pattern, so -1 gives "0xFFFFFFFF". At most ten characters
  // plus the terminator fit the buffer.
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<uint32_t>(number));
  return buf;
}

namespace {
std::string PlainLines(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only "\r\n" pairs lose the '\r'; a lone '\r' is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain.push_back(text[i]);
  }
  while (!plain.empty() && plain.front() == '\n') plain.erase(0, 1);
  while (!plain.empty() && plain.back() == '\n') plain.pop_back();
  return plain;
}
}  // namespace

std::string LaidOutFailure(const Failure& failure) {
  std::string text =
      "error " + HexNumber(failure.number()) + " (" + std::to_string(failure.number()) + ")\n";
  // An empty source is shown as the application's identifier, as in FailureJson.
  text += "source: " + (failure.source().empty() ? GetApplicationIdentifier() : failure.source()) +
          "\n";
  text += "description: " + PlainLines(failure.description()) + "\n";
  return text;
}

namespace {

// Where a path may start: the text's start, a blank, a quote or an opening
// bracket.  Not after ":" ("http://host/path" stays whole) nor after a
// letter or digit ("a/b", "12/31/2026").
bool OpensPath(const std::string& text, size_t at) {
  if (at == 0) return true;
  const char before = text[at - 1];
  return std::string_view(" \t\r\n'\"`([{=,;").find(before) != std::string_view::npos;
}

bool EndsPath(char c) {
  return std::string_view(" \t\r\n'\"`)]},;").find(c) != std::string_view::npos;
}

}  // namespace

std::string WithoutServerPaths(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '/' || !OpensPath(text, i)) {
      out.push_back(text[i++]);
      continue;
    }
    size_t end = i;
    while (end < text.size() && !EndsPath(text[end])) ++end;
    const std::string path = text.substr(i, end - i);
    std::string_view trimmed(path);
    const bool folder = trimmed.size() > 1 && trimmed.back() == '/';
    if (folder) trimmed.remove_suffix(1);
    // "/tmp" and "/" are kept whole, and so is any path holding "//".
    const size_t last = trimmed.rfind('/');
    // One name under the root ("/tmp") says nothing; two or more may.
    if (last == 0 || last == std::string_view::npos || path.find("//") != std::string::npos) {
      out += path;
    } else {
      // "cannot open /srv/site/data/a.txt" becomes "cannot open .../a.txt", and "/srv/site/"
      // becomes ".../site/".
      out += ".../" + std::string(trimmed.substr(last + 1)) + (folder ? "/" : "");
    }
    i = end;
  }
  return out;
}

json::Json FailureJson(const Failure& failure) {
  json::Json error = json::Json::object();
  error["number"] = failure.number();
  error["hex"] = HexNumber(failure.number());
  error["source"] = failure.source().empty() ? GetApplicationIdentifier() : failure.source();
  // Only the JSON body shortens paths; LaidOutFailure keeps them whole for the operator.
  error["description"] = WithoutServerPaths(failure.description());
  json::Json body = json::Json::object();
  body["error"] = std::move(error);
  return body;
}

}  // namespace talvo::app
