#include "app/serve_section.h"

#include <filesystem>

namespace talvo::app {

std::vector<std::string> ListEntries(std::string_view list) {
  std::vector<std::string> entries;
  size_t i = 0;
  while (i < list.size()) {
    const size_t start = list.find_first_not_of(",; \t\r\n", i);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(list.find_first_of(",; \t\r\n", start), list.size());
    entries.emplace_back(list.substr(start, end - start));
    i = end;
  }
  return entries;
}

ServeSection::ServeSection() {
  if (std::filesystem::exists(framework::ConfigurationPath())) configuration_.emplace();
}

bool ServeSection::Has(const std::string& key) const {
  return configuration_ && !configuration_->GetValue("SERVE", key).IsEmpty();
}

std::string ServeSection::Value(const std::string& key) const {
  if (!configuration_) return {};
  const Variant value = configuration_->GetValue("SERVE", key);
  return value.IsBlank() ? std::string() : value.ToString();
}

std::vector<std::string> ServeSection::Keys() const {
  return configuration_ ? configuration_->Keys("SERVE") : std::vector<std::string>{};
}

CallablePolicy ServeSection::Callable(const std::string& key) const {
  if (!Has(key)) return CallablePolicy();
  return CallablePolicy::FromList(configuration_->GetValue("SERVE", key).ToString());
}

}  // namespace talvo::app
