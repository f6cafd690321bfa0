// The limit alerts of the activity writers: ContractQuantityExceeds and
// ContractAmountExceeds to the contract's buyer, through TalvoGeneral.Alert.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/values/variant.h"

namespace talvo::contract_mts {

// Whether a total is past a maximum; no maximum stored is no limit.
inline bool PastLimit(double total, const std::optional<double>& maximum) {
  return maximum && total > *maximum;
}

// Raises limit alerts of one contract to its buyer, each by its own
// RaiseAlerts call, in the caller's transaction.  A contract without a
// buyer has nobody to tell: nothing is raised.
class LimitAlerts {
 public:
  LimitAlerts(int32_t header_id, std::string buyer);

  // `line_id` Null for an alert about the header; `expiry` Null when the
  // line or header has no expiry date.
  void Raise(int32_t alert_type, const Variant& line_id, const Variant& expiry);

 private:
  int32_t header_id_;
  std::string buyer_;
  ObjectPtr alerts_;
};

}  // namespace talvo::contract_mts
