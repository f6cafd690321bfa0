// MerexCommon.Currency: currency conversion over a rate store.
//
// Rates live in the table CURRENCYRATE (FROMCURRENCY, TOCURRENCY, VALIDFROM,
// RATE) of the contract database: one amount of FROMCURRENCY is RATE
// amounts of TOCURRENCY from VALIDFROM on.  The rate in force on a date is
// the one with the latest VALIDFROM not after it; when only the reverse
// pair is stored its inverse is used.  Codes compare without regard to case.
#pragma once

#include "foundation/components/component.h"
#include "foundation/errors/failure.h"

namespace talvo::framework {

// "No exchange rate from X to Y on D".
constexpr int32_t kNoExchangeRate = err::kUserErrorBase + 0x320;

class CurrencyConverter : public Component {
 public:
  const MethodTable& Methods() const override;

  // The amount in `to`, rounded to four decimals.
  Currency ConvertAmount(const std::string& from, const std::string& to, Currency amount,
                         DateTime rate_date);
  // Stores (or replaces) the rate of a pair from a date on.
  void SetRate(const std::string& from, const std::string& to, DateTime valid_from, double rate);
};

}  // namespace talvo::framework
