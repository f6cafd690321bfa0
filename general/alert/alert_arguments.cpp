/*
 * Turns caller-supplied Variants into the typed values the alert methods use, and refuses anything
 * out of shape with InvalidArgument and a message built from `what` and Shown. Each check runs the
 * ordinary Variant conversion inside a try, catches its Failure and raises the argument error
 * instead, so a type mismatch or overflow from a conversion never escapes under its own code.
 * UserListArgument is built on IdentifierArgument, and SubscriptionsArgument on
 * WholeNumberArgument, CheckedAlertType and FlagArgument.
 */
#include "general/alert/alert_arguments.h"

#include <cmath>
#include <set>

#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"
#include "general/alert/alert_errors.h"
#include "general/alert/alert_rules.h"

namespace talvo::general {
namespace {

// How a refused value is shown: texts as given, other kinds by kind name.
std::string Shown(const Variant& value) {
  // For example, a Double 2.5 is shown as 2.5, the text x as 'x', and a Boolean by its kind name.
  if (value.IsString()) return "'" + value.ToString() + "'";
  if (value.IsNumber()) return value.ToString();
  return value.TypeName();
}

}  // namespace

int32_t WholeNumberArgument(const Variant& value, const std::string& what) {
  if (value.IsNumber() || value.IsString()) {
    try {
      const double number = value.ToDouble();
      if (std::isfinite(number) && std::trunc(number) == number && number >= INT32_MIN &&
          number <= INT32_MAX) {
        return static_cast<int32_t>(number);
      }
    } catch (const Failure&) {
      // Text that is no number: refused below, naming the argument.
    }
  }
  InvalidArgument(what + " " + Shown(value) + " is not a whole number");
}

DateTime DateArgument(const Variant& value, const std::string& what) {
  // Empty and booleans are refused, although ToDate would read them as the serials 0 and -1.
  if (value.type() == VarType::Date || value.IsNumber() || value.IsString()) {
    try {
      const DateTime date = value.ToDate();
      if (date.IsValid()) return date;
    } catch (const Failure&) {
      // Refused below.
    }
  }
  InvalidArgument(what + " " + Shown(value) + " is not a date");
}

std::string IdentifierArgument(const Variant& value, const std::string& what) {
  // Null counts as blank, and so does text of spaces only. A number is accepted and returned as
  // its text, so 42 becomes "42".
  if (value.IsBlank() || value.IsMissing() || value.IsArray() || value.IsObject()) {
    InvalidArgument(what + " is blank");
  }
  return value.ToString();
}

std::vector<std::string> UserListArgument(const Variant& users, const std::string& what) {
  if (!users.IsArray()) InvalidArgument(what + " is not an array");
  const SafeArray& array = users.AsArray();
  std::vector<std::string> list;
  std::set<std::string> seen;
  for (int32_t i : array.Indexes()) {
    std::string user = IdentifierArgument(array.At(i), what + "(" + std::to_string(i) + ")");
    // Duplicates are found on the upper-cased form, so "ab" and "AB" clash, but the list keeps
    // each user as written.
    if (!seen.insert(UpperCase(user)).second) {
      InvalidArgument(what + " names the user '" + user + "' twice");
    }
    list.push_back(std::move(user));
  }
  return list;
}

namespace {

int32_t FlagArgument(const Variant& flag, const std::string& what) {
  if (flag.type() == VarType::Boolean) return flag.ToBool() ? 1 : 0;
  const int32_t value = WholeNumberArgument(flag, what);
  if (value != 0 && value != 1) InvalidArgument(what + " " + Shown(flag) + " is not 0 or 1");
  return value;
}

}  // namespace

std::vector<Subscription> SubscriptionsArgument(const Dictionary& authorisations) {
  std::vector<Subscription> subscriptions;
  std::set<int32_t> seen;
  for (const Dictionary::Entry& entry : authorisations.entries()) {
    // A key "5" and a key 5 both become type 5, so the set below catches them as the same type.
    const int32_t type =
        CheckedAlertType(WholeNumberArgument(entry.key, "The subscription's alert type"));
    if (!seen.insert(type).second) {
      InvalidArgument("the alert type " + std::to_string(type) + " is given twice");
    }
    const std::string what = "The flags of alert type " + std::to_string(type);
    if (!entry.value.IsArray()) InvalidArgument(what + " are not an array");
    const SafeArray& flags = entry.value.AsArray();
    // Only indexes 0 (web) and 1 (mail) must exist; any elements past index 1 are ignored.
    if (flags.Dimensions() != 1 || flags.LBound() > 0 || flags.UBound() < 1) {
      InvalidArgument(what + " are not two elements (web, mail)");
    }
    subscriptions.push_back({type, FlagArgument(flags.At(0), what + ": web"),
                             FlagArgument(flags.At(1), what + ": mail")});
  }
  return subscriptions;
}

}  // namespace talvo::general
