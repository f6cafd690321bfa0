// What keeps a web browser on the server's machine (or anywhere) from
// driving `talvo serve` on a page's behalf.
//
// The server's callers are programs, not pages.  A page can still send
// requests to a loopback server: a cross-site POST, or a name of its own
// that it points at 127.0.0.1 (DNS rebinding).  So:
//   - the Host header must be the bound address, a loopback address,
//     "localhost", any address when the server listens on all of them, or
//     a name listed in SERVE/ServerName (a name is what rebinding uses);
//   - a request carrying Origin (browsers add it to cross-site requests) is
//     refused unless SERVE/AllowedOrigins lists that origin; a listed one
//     gets the CORS headers, preflight included;
//   - /call and /batch take only application/json, which no form or
//     "simple" cross-site request can send.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvo::app {

class BrowserRules {
 public:
  // The rules for a server bound to `bound_host`, with the site's
  // ServerName and AllowedOrigins lists (commas, semicolons or spaces).
  static BrowserRules ForSite(const std::string& bound_host);
  BrowserRules(std::string bound_host, std::vector<std::string> server_names,
               std::vector<std::string> allowed_origins);

  // `host` is the Host header as sent ("name", "name:port", "[::1]:port");
  // an absent header (no browser omits it) passes.
  bool HostAllowed(std::string_view host) const;
  bool OriginAllowed(std::string_view origin) const;

 private:
  std::string bound_host_;
  std::vector<std::string> server_names_;
  std::vector<std::string> allowed_origins_;
};

// Whether `host` ("localhost" or an address) is this machine's loopback;
// any other name may resolve to a public address.
bool IsLoopbackHost(const std::string& host);

// Whether a Content-Type header names application/json (parameters such as
// a charset allowed).
bool IsJsonContentType(std::string_view content_type);

}  // namespace talvo::app
