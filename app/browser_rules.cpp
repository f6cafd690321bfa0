/*
 * Decides which Host and Origin headers and which content types the server accepts. ForSite reads
 * the ServerName and AllowedOrigins lists from section SERVE once and keeps them with the bound
 * host. HostAllowed tries names first; only then does it use KindOf to class the host as a
 * loopback, wildcard or other address.
 */
#include "app/browser_rules.h"

#include <arpa/inet.h>

#include "app/serve_section.h"
#include "foundation/values/text.h"

namespace talvo::app {
namespace {

// The host part of a Host header: without the port, IPv6 without brackets.
std::string HostName(std::string_view header) {
  header = TrimWhitespace(header);
  // For example, "[::1]:8080" gives "::1"; when ']' is missing, everything after '[' is taken.
  if (!header.empty() && header.front() == '[') {
    const size_t close = header.find(']');
    return std::string(
        header.substr(1, close == std::string_view::npos ? header.size() - 1 : close - 1));
  }
  // For example, "example.org:8080" gives "example.org".
  const size_t colon = header.find(':');
  return std::string(colon == std::string_view::npos ? header : header.substr(0, colon));
}

enum class AddressKind { NotAnAddress, Loopback, Wildcard, Other };

AddressKind KindOf(const std::string& host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    const uint32_t address = ntohl(v4.s_addr);
    if ((address >> 24) == 127) return AddressKind::Loopback;
    return address == 0 ? AddressKind::Wildcard : AddressKind::Other;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return AddressKind::Loopback;
    return IN6_IS_ADDR_UNSPECIFIED(&v6) ? AddressKind::Wildcard : AddressKind::Other;
  }
  return AddressKind::NotAnAddress;
}

std::string_view WithoutTrailingSlash(std::string_view origin) {
  origin = TrimWhitespace(origin);
  while (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
  return origin;
}

}  // namespace

BrowserRules BrowserRules::ForSite(const std::string& bound_host) {
  const ServeSection serve;
  return BrowserRules(bound_host, ListEntries(serve.Value("ServerName")),
                      ListEntries(serve.Value("AllowedOrigins")));
}

BrowserRules::BrowserRules(std::string bound_host, std::vector<std::string> server_names,
                           std::vector<std::string> allowed_origins)
    : bound_host_(std::move(bound_host)),
      server_names_(std::move(server_names)),
      allowed_origins_(std::move(allowed_origins)) {}

bool BrowserRules::HostAllowed(std::string_view header) const {
  // Only an empty or all-blank header passes here; any other header must match a rule below.
  if (TrimWhitespace(header).empty()) return true;
  const std::string host = HostName(header);
  if (EqualsNoCase(host, "localhost") || EqualsNoCase(host, bound_host_)) return true;
  for (const std::string& name : server_names_) {
    if (EqualsNoCase(host, name)) return true;
  }
  // An unlisted name that is not an address falls to the default and is refused. So does a
  // wildcard address, unless its text equals the bound host and was accepted above.
  switch (KindOf(host)) {
    case AddressKind::Loopback:
      return true;
    case AddressKind::Other:
      // An address cannot be rebound; it reaches this server only when the
      // server listens on it.
      return KindOf(bound_host_) == AddressKind::Wildcard;
    default:
      return false;
  }
}

bool BrowserRules::OriginAllowed(std::string_view origin) const {
  const std::string_view given = WithoutTrailingSlash(origin);
  for (const std::string& allowed : allowed_origins_) {
    if (EqualsNoCase(given, WithoutTrailingSlash(allowed))) return true;
  }
  return false;
}

bool IsLoopbackHost(const std::string& host) {
  return EqualsNoCase(host, "localhost") || KindOf(host) == AddressKind::Loopback;
}

bool IsJsonContentType(std::string_view content_type) {
  const size_t semicolon = content_type.find(';');
  // "application/json; charset=utf-8" passes; "application/json-seq" does not, since the whole
  // media type must match.
  const std::string_view media = TrimWhitespace(
      semicolon == std::string_view::npos ? content_type : content_type.substr(0, semicolon));
  return EqualsNoCase(media, "application/json");
}

}  // namespace talvo::app
