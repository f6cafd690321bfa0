// The site's SERVE section, where `talvo serve` reads its tokens, callable
// lists and browser rules, and the one way its lists are written: entries
// separated by commas, semicolons or white space.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/callable_policy.h"
#include "foundation/framework/configuration.h"

namespace talvo::app {

// "a, b;c  d" -> {"a", "b", "c", "d"}.
std::vector<std::string> ListEntries(std::string_view list);

class ServeSection {
 public:
  // The site's section; without a configuration file every key is absent.
  ServeSection();

  bool Has(const std::string& key) const;
  // The key's text; empty when absent or blank.
  std::string Value(const std::string& key) const;
  std::vector<std::string> Keys() const;
  // The callable list under `key`; "*" (the served list) when absent.
  CallablePolicy Callable(const std::string& key) const;

 private:
  std::optional<framework::Configuration> configuration_;
};

}  // namespace talvo::app
