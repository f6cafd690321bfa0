// The access tokens of `talvo serve`, each with a name and the methods its
// holder may call.
//
//   the unnamed token   --token, else $TALVO_SERVE_TOKEN, else the key
//                       Token of section SERVE; its name is "default" and
//                       it calls what SERVE/Callable allows
//   named tokens        the keys "Token.<name>" of section SERVE and the
//                       variables $TALVO_SERVE_TOKEN_<NAME> (the name in
//                       lower case); each calls what "Callable.<name>"
//                       allows, else what SERVE/Callable allows
//
// Blank secrets (spaces only) count as none.  Without any token the server
// needs none and serves loopback clients with SERVE/Callable.  Only names
// ever reach the log: a secret is compared and forgotten.
#pragma once

#include <string>
#include <vector>

#include "app/callable_policy.h"

namespace talvo::app {

struct AccessToken {
  std::string name;
  std::string secret;
  CallablePolicy callable;
};

class AccessTokens {
 public:
  // The site's tokens; `command_line` is the --token option (may be empty).
  static AccessTokens ForSite(const std::string& command_line);

  bool empty() const { return tokens_.empty(); }
  // The token an "Authorization: Bearer <secret>" header carries, or null.
  // Secrets are compared without stopping at the first difference.
  const AccessToken* Match(const std::string& authorization) const;
  // What a caller calls when no token is configured.
  const CallablePolicy& open_callable() const { return open_callable_; }

 private:
  std::vector<AccessToken> tokens_;
  CallablePolicy open_callable_;
};

}  // namespace talvo::app
