/*
 * Builds the server's token list from three sources and checks a bearer header against it. ForSite
 * adds the unnamed token first, then the site file's "Token.<name>" keys, then the
 * TALVO_SERVE_TOKEN_<NAME> environment variables. When a later source brings a name already added,
 * only the secret is replaced: the token keeps its place in the list and the callable policy
 * chosen when it was first added. Match then compares the header against every token in the list.
 */
#include "app/access_tokens.h"

#include <cstdlib>
#include <iostream>

#include "app/serve_section.h"
#include "foundation/values/text.h"

extern char** environ;

namespace talvo::app {
namespace {

constexpr std::string_view kTokenKey = "Token";
constexpr std::string_view kNamedTokenKeyPrefix = "Token.";
constexpr std::string_view kNamedTokenVariablePrefix = "TALVO_SERVE_TOKEN_";

// Spaces alone are no token: a blank TALVO_SERVE_TOKEN (say, "export
// TALVO_SERVE_TOKEN=" left in a profile) must not demand an empty secret.
std::string Unblank(const std::string& text) {
  // For example, "  \t" gives "", while " abc " is kept whole, spaces included.
  return text.find_first_not_of(" \t\r\n") == std::string::npos ? std::string() : text;
}

// Compares without stopping at the first difference, so that the answer
// time does not tell how much of a guessed token was right.  `expected` is
// never empty.
bool SameSecret(const std::string& given, const std::string& expected) {
  // A length mismatch marks a difference before the loop starts. The loop still runs over all of
  // `given`, wrapping round `expected`, so its time follows only the length of the guess.
  unsigned char difference = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i % expected.size()]);
  }
  return difference == 0;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string UnnamedSecret(const std::string& command_line, const ServeSection& serve) {
  if (std::string given = Unblank(command_line); !given.empty()) {
    std::cerr << "talvo serve: a token given with --token shows in the process list; prefer "
                 "TALVO_SERVE_TOKEN or the key Token of section SERVE in the configuration\n";
    return given;
  }
  // The variable is returned as set, surrounding spaces included; Unblank only decides whether it
  // counts.
  if (const char* env = std::getenv("TALVO_SERVE_TOKEN"); env && !Unblank(env).empty()) return env;
  return Unblank(serve.Value(std::string(kTokenKey)));
}

}  // namespace

AccessTokens AccessTokens::ForSite(const std::string& command_line) {
  ServeSection serve;
  AccessTokens tokens;
  tokens.open_callable_ = serve.Callable("Callable");
  auto add = [&](const std::string& name, const std::string& secret) {
    // A blank secret adds nothing, and it neither removes nor overwrites a token already added.
    if (secret.empty()) return;
    for (AccessToken& token : tokens.tokens_) {
      if (token.name == name) {
        token.secret = secret;  // the environment wins over the site file
        return;
      }
    }
    const std::string key = "Callable." + name;
    // The unnamed token always takes the site-wide list, even when a key Callable.default exists.
    tokens.tokens_.push_back(
        {name, secret,
         name != "default" && serve.Has(key) ? serve.Callable(key) : tokens.open_callable_});
  };
  add("default", UnnamedSecret(command_line, serve));
  for (const std::string& key : serve.Keys()) {
    if (StartsWithNoCase(key, kNamedTokenKeyPrefix) && key.size() > kNamedTokenKeyPrefix.size()) {
      add(LowerCase(key.substr(kNamedTokenKeyPrefix.size())), Unblank(serve.Value(key)));
    }
  }
  // The environment is read last, so a variable replaces a site-file secret of the same name. The
  // prefix test is case-sensitive and needs the underscore. TALVO_SERVE_TOKEN=abc is skipped here,
  // while TALVO_SERVE_TOKEN_Reporting=abc adds "reporting" with the secret "abc".
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string variable = *entry;
    const size_t equals = variable.find('=');
    // The prefix holds no '=', so in a matching variable the '=' lies at or after the end of the
    // prefix, and the length below never wraps.
    if (equals == std::string::npos || variable.rfind(kNamedTokenVariablePrefix, 0) != 0) continue;
    const std::string name = variable.substr(kNamedTokenVariablePrefix.size(),
                                             equals - kNamedTokenVariablePrefix.size());
    // TALVO_SERVE_TOKEN_=x gives an empty name and is skipped.
    if (!name.empty()) add(LowerCase(name), Unblank(variable.substr(equals + 1)));
  }
  return tokens;
}

const AccessToken* AccessTokens::Match(const std::string& authorization) const {
  const std::string prefix = "Bearer ";
  // The scheme word must match exactly, case included. The secret after it is compared as sent,
  // without trimming.
  if (authorization.rfind(prefix, 0) != 0) return nullptr;
  const std::string given = authorization.substr(prefix.size());
  const AccessToken* matched = nullptr;
  for (const AccessToken& token : tokens_) {
    // Every token is compared even after a match, so the time does not tell which token matched.
    // Of two equal secrets, the earlier one in the list wins.
    if (SameSecret(given, token.secret) && !matched) matched = &token;
  }
  return matched;
}

}  // namespace talvo::app
