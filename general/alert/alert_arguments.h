// Checked conversions of the arguments of TalvoGeneral.Alert.  Each fails
// with kInvalidAlertArgument and a text naming the argument (`what`), so a
// caller learns which value was refused before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/values/date_time.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/variant.h"

namespace talvo::general {

// A whole number in the 32-bit range (a number, or text that reads as one);
// never rounded, so 2.5 is refused rather than taken as another value.
int32_t WholeNumberArgument(const Variant& value, const std::string& what);

// A date and time (a date, a date serial, or text that reads as a date).
DateTime DateArgument(const Variant& value, const std::string& what);

// A text that is not blank.
std::string IdentifierArgument(const Variant& value, const std::string& what);

// User identifiers of an array, lower to upper index: none blank and none
// given twice (user identifiers compare without regard to case).
std::vector<std::string> UserListArgument(const Variant& users, const std::string& what);

// One subscription of a subscription dictionary.
struct Subscription {
  int32_t alert_type;
  int32_t web;   // 0 or 1
  int32_t mail;  // 0 or 1
};
// The entries of a subscription dictionary in order: keys alert types
// (numbers or texts of numbers, each type once), values two-element arrays
// of flags (0 or 1, or booleans).
std::vector<Subscription> SubscriptionsArgument(const Dictionary& authorisations);

}  // namespace talvo::general
