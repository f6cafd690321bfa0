#include "foundation/suite/exchange_settings.h"

#include <charconv>

#include "foundation/components/component_host.h"
#include "foundation/values/text.h"

namespace talvo::suite {
namespace {

constexpr const char* kSection = "ERPEXCHANGE";

std::string Value(const ObjectPtr& configuration, const char* key) {
  const Variant value = CallByName(configuration, "GetValue", {Variant(kSection), Variant(key)});
  if (value.IsEmpty() || value.IsNull()) return std::string();
  return std::string(TrimSpaces(value.ToString()));
}

// from_chars must consume the whole text, so "30" passes while "30s", "0" and "3601" fail. Blank
// text takes the fallback.
long Seconds(const std::string& text, const char* key, long fallback) {
  if (text.empty()) return fallback;
  long number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 1 || number > 3600) {
    Raise(kExchangeFailed, std::string("The ERP exchange settings (section ERPEXCHANGE) are not "
                                       "usable: ") +
                               key + " '" + text + "' is not a whole number from 1 to 3600");
  }
  return number;
}

}  // namespace

ExchangeSettings ReadExchangeSettings() {
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  ExchangeSettings settings;
  settings.url = Value(configuration, "Url");
  settings.timeout_seconds = Seconds(Value(configuration, "Timeout"), "Timeout", 30);
  settings.connect_timeout_seconds =
      Seconds(Value(configuration, "ConnectTimeout"), "ConnectTimeout", 10);
  settings.ca_file = Value(configuration, "CaFile");
  settings.token = Value(configuration, "Token");
  // Checked after every value is read, so an unusable timeout is reported before an unusable Url.
  if (!settings.url.empty() && !StartsWithNoCase(settings.url, "http://") &&
      !StartsWithNoCase(settings.url, "https://")) {
    Raise(kExchangeFailed, "The ERP exchange settings (section ERPEXCHANGE) are not usable: Url '" +
                               DisplayedUrl(settings.url) + "' is no http:// or https:// address");
  }
  return settings;
}

std::string DisplayedUrl(const std::string& url) {
  // A token passed in the query, or a fragment, never reaches a message.
  const std::string without_query = url.substr(0, url.find_first_of("?#"));
  const size_t scheme = without_query.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t path = without_query.find('/', start);
  const size_t at = without_query.rfind('@', path == std::string::npos ? std::string::npos : path);
  if (at == std::string::npos || at < start) return without_query;
  return without_query.substr(0, start) + without_query.substr(at + 1);
}

}  // namespace talvo::suite
