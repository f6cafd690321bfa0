// The exchange's road to an ERP endpoint: one JSON request posted over
// HTTP(S) with libcurl, the JSON answer read back.
#pragma once

#include <nlohmann/json.hpp>

#include "foundation/suite/exchange_settings.h"

namespace talvo::suite {

// Posts `request` to the endpoint of `settings` and returns its answer.
// Fails with kExchangeFailed when the endpoint cannot be reached, does not
// answer within the timeouts, answers an HTTP status other than 2xx, or
// answers something that is not a JSON object (or more than 16 MiB).
nlohmann::ordered_json PostToErp(const ExchangeSettings& settings,
                                 const nlohmann::ordered_json& request);

}  // namespace talvo::suite
