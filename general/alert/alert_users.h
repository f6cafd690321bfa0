// Whether a user identifier names a user the suite knows.
#pragma once

#include <string>

namespace talvo::general {

// True when the suite's user master holds the user (asked through
// Merex.ReferentialChecker, as every reference to a user is) or, on a site
// with the tendering product, its membership directory does.
bool IsKnownUser(const std::string& user_id);

// Fails with kInvalidAlertArgument for a user that IsKnownUser does not
// know: subscriptions of nobody would never be used nor removed.
void RequireKnownUser(const std::string& user_id);

}  // namespace talvo::general
