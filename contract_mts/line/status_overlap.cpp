#include "contract_mts/line/status_overlap.h"

#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

std::optional<DateTime> DateOf(const Variant& value) {
  if (value.IsNull() || value.IsEmpty()) return std::nullopt;
  return value.ToDate();
}

// One part of an identity: "-" for NULL, else the value's length and the
// value, so that no two different tuples make the same key.
void AddPart(std::string& key, bool is_null, const std::string& text) {
  if (is_null) {
    key += '-';
    return;
  }
  key += std::to_string(text.size()) + ':' + text;
}
void AddNumberPart(std::string& key, const Variant& value) {
  AddPart(key, value.IsNull(), value.IsNull() ? "" : std::to_string(value.ToLong()));
}
void AddTextPart(std::string& key, const Variant& value) {
  AddPart(key, value.IsNull(), value.IsNull() ? "" : UpperCase(value.ToString()));
}

}  // namespace

LineWindow LineWindow::Of(const Variant& effective, const Variant& expiry) {
  return LineWindow{DateOf(effective), DateOf(expiry)};
}

bool LineWindow::Overlaps(const LineWindow& other) const {
  // A window without a start date compares with nothing, as a NULL date
  // does in SQL.
  if (!effective || !other.effective) return false;
  const DateTime start = *effective;
  if (!(start < *other.effective)) {
    // The other starts on or before this one: it overlaps unless it
    // expired before this one starts.
    return !other.expiry || !(*other.expiry < start);
  }
  // The other starts later: it overlaps unless this one expires before.
  return !expiry || !(*expiry < *other.effective);
}

std::string ActiveLineWindows::IdentityOf(const Variant& ship_from, const Variant& product,
                                          const Variant& commodity, const Variant& office) {
  std::string key;
  AddNumberPart(key, ship_from);
  AddNumberPart(key, product);
  AddTextPart(key, commodity);
  AddTextPart(key, office);
  return key;
}

void ActiveLineWindows::Add(const std::string& identity, const LineWindow& window) {
  windows_[identity].push_back(window);
}

bool ActiveLineWindows::Overlaps(const std::string& identity, const LineWindow& window) const {
  auto found = windows_.find(identity);
  if (found == windows_.end()) return false;
  for (const LineWindow& active : found->second) {
    if (window.Overlaps(active)) return true;
  }
  return false;
}

}  // namespace talvo::contract_mts
