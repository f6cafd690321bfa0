// The business failures of contract lines and their breakups.  Each is
// raised with an empty source, so callers see "Talvo Contracts".
#pragma once

#include <cstdint>

namespace talvo::contract_mts {

constexpr int32_t kShipToAddressDoesNotExist = -2147218978;      // base + 2526
constexpr int32_t kShipFromAddressDoesNotExist = -2147218977;    // base + 2527
constexpr int32_t kLineHeaderDoesNotExist = -2147218976;         // base + 2528
constexpr int32_t kProductDoesNotExist = -2147218975;            // base + 2529
constexpr int32_t kAdminOfficeDoesNotExist = -2147218974;        // base + 2530
constexpr int32_t kContractLineDoesNotExist = -2147218972;       // base + 2532
constexpr int32_t kPriceBreakupAlreadyDefined = -2147218969;     // base + 2535
constexpr int32_t kDiscountBreakupAlreadyDefined = -2147218968;  // base + 2536
constexpr int32_t kPriceBreakupDoesNotExist = -2147218967;       // base + 2537
constexpr int32_t kDiscountBreakupDoesNotExist = -2147218966;    // base + 2538
constexpr int32_t kLineAmountExceedsLimit = -2147218961;         // base + 2543
constexpr int32_t kLineStatusDoesNotAllow = -2147218964;         // base + 2540
constexpr int32_t kActiveLineOverlaps = -2147218946;             // base + 2558
constexpr int32_t kDeliveryDateOutsideWindow = -2147218934;      // base + 2570
constexpr int32_t kDeliveryScheduleExists = -2147218933;         // base + 2571
constexpr int32_t kMaximumQuantityBelowQuantity = -2147218928;   // base + 2576

}  // namespace talvo::contract_mts
