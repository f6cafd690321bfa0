/*
 * Reads a connection text into an engine and what that engine's library takes, and hides passwords
 * in texts and messages. ParseConnectionText picks the engine by prefix, and EngineOf builds on
 * it. RedactConnectionText masks passwords in the text itself. PasswordsOf pulls out the same
 * spans so that RedactPasswordsIn can mask them wherever a message repeats them.
 */
#include "foundation/data_access/connection_text.h"

#include <cctype>
#include <regex>
#include <stdexcept>
#include <vector>

#include "foundation/data_access/database_error.h"
#include "foundation/data_access/value_kind.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

// A URI's password sits between the user's ":" and the "@" of its
// authority; a query may carry one more as "password=".
std::string RedactUri(std::string text) {
  const size_t scheme_end = text.find("://");
  const size_t authority = scheme_end + 3;
  const size_t path = text.find_first_of("/?", authority);
  const size_t at = text.rfind('@', path == std::string::npos ? std::string::npos : path);
  if (at != std::string::npos && at > authority) {
    const size_t colon = text.find(':', authority);
    if (colon != std::string::npos && colon < at) text.replace(colon + 1, at - colon - 1, "***");
  }
  static const std::regex query_password("([?&]password=)[^&]*", std::regex::icase);
  return std::regex_replace(text, query_password, "$1***");
}

// A URI's %XX escapes decoded; empty when one is malformed.
std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // A "%" needs two hex digits after it; a trailing "%4" or a "%zz" makes the whole result
    // empty, which RedactPasswordsIn then skips.
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      return {};
    }
    decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return decoded;
}

// Every password the text carries, in the spans RedactConnectionText hides.
std::vector<std::string> PasswordsOf(const std::string& text) {
  std::vector<std::string> passwords;
  if (const size_t scheme_end = text.find("://"); scheme_end != std::string::npos) {
    const size_t authority = scheme_end + 3;
    const size_t path = text.find_first_of("/?", authority);
    const size_t at = text.rfind('@', path == std::string::npos ? std::string::npos : path);
    const size_t colon = text.find(':', authority);
    if (at != std::string::npos && at > authority && colon != std::string::npos && colon < at) {
      passwords.push_back(text.substr(colon + 1, at - colon - 1));
    }
    static const std::regex query_password("[?&]password=([^&]*)", std::regex::icase);
    for (std::sregex_iterator it(text.begin(), text.end(), query_password), end; it != end; ++it) {
      passwords.push_back((*it)[1].str());
    }
    const size_t written = passwords.size();
    // Each URI password is also kept decoded, since a message may show "p@ss" where the text wrote
    // "p%40ss".
    for (size_t i = 0; i < written; ++i) passwords.push_back(PercentDecoded(passwords[i]));
    return passwords;
  }
  static const std::regex conninfo_password(R"(password\s*=\s*('(([^'\\]|\\.)*)'?|\S*))",
                                            std::regex::icase);
  // Group 1 is the value as written, quotes included; group 2, for a quoted value, is its inside,
  // so password='a b' yields both "'a b'" and "a b".
  for (std::sregex_iterator it(text.begin(), text.end(), conninfo_password), end; it != end; ++it) {
    passwords.push_back((*it)[1].str());
    if ((*it)[2].matched) passwords.push_back((*it)[2].str());
  }
  return passwords;
}

}  // namespace

ConnectionTarget ParseConnectionText(std::string_view text) {
  if (StartsWithNoCase(text, "sqlite:")) {
    return {Engine::SQLite, std::string(text.substr(7))};
  }
  // URIs are tested before the bare prefixes below, which they also start with, and are passed on
  // whole, scheme included.
  if (StartsWithNoCase(text, "postgresql://") || StartsWithNoCase(text, "postgres://")) {
    return {Engine::PostgreSQL, std::string(text)};
  }
  // "postgresql:host=h dbname=d" leaves the conninfo "host=h dbname=d".
  for (std::string_view prefix : {"postgresql:", "postgres:"}) {
    if (StartsWithNoCase(text, prefix)) {
      return {Engine::PostgreSQL, std::string(text.substr(prefix.size()))};
    }
  }
  throw DatabaseFailure(kDatabaseCannotConnect, "Talvo.Database",
                        "The connection text \"" + RedactConnectionText(text) +
                            "\" names no known database: expected sqlite:<file>, "
                            "postgresql://... or postgresql:<conninfo>");
}

Engine EngineOf(std::string_view connection_text) {
  return ParseConnectionText(connection_text).engine;
}

std::string RedactConnectionText(std::string_view connection_text) {
  std::string text(connection_text);
  if (text.find("://") != std::string::npos) return RedactUri(std::move(text));
  static const std::regex conninfo_password(R"((password\s*=\s*)('([^'\\]|\\.)*'|\S*))",
                                            std::regex::icase);
  return std::regex_replace(text, conninfo_password, "$1***");
}

std::string RedactPasswordsIn(std::string message, std::string_view connection_text) {
  for (const std::string& password : PasswordsOf(std::string(connection_text))) {
    if (password.empty()) continue;
    // The search resumes three characters past each replacement, just after the "***" written
    // there, so the mask is never searched again.
    for (size_t at = message.find(password); at != std::string::npos;
         at = message.find(password, at + 3)) {
      message.replace(at, password.size(), "***");
    }
  }
  return message;
}

const char* EngineName(Engine engine) {
  // Any engine other than SQLite is named PostgreSQL.
  return engine == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace talvo::db
