// The windows of active lines by business identity, for activation.
//
// A line covers some business -- the contract's partner, the ship-from
// address, the product, the commodity and the administrative office -- from
// its EFFECTIVEDATE to its EXPIRYDATE (NULL: open-ended).  Two active lines
// must not cover the same business on the same day, so a line is activated
// only when no active line of its identity overlaps its window.
//
// The windows of the partner's active lines are read once per activation
// and checked here, each line activated in the same call joining them, so a
// contract of ten thousand lines costs one read and not one query a line.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/values/date_time.h"
#include "foundation/values/variant.h"

namespace talvo::contract_mts {

struct LineWindow {
  std::optional<DateTime> effective;  // NULL: the line has no start and blocks nothing
  std::optional<DateTime> expiry;     // NULL: open-ended

  static LineWindow Of(const Variant& effective, const Variant& expiry);
  // Both windows include their bounds: a line ending on the day another
  // starts overlaps it; one ending the day before does not.
  bool Overlaps(const LineWindow& other) const;
};

class ActiveLineWindows {
 public:
  // The identity within one partner: NULL matches only NULL, text parts
  // compare without regard to case.
  static std::string IdentityOf(const Variant& ship_from, const Variant& product,
                                const Variant& commodity, const Variant& office);

  void Add(const std::string& identity, const LineWindow& window);
  bool Overlaps(const std::string& identity, const LineWindow& window) const;

 private:
  std::unordered_map<std::string, std::vector<LineWindow>> windows_;
};

}  // namespace talvo::contract_mts
