// The schema step of `talvo init`.
#pragma once

#include <string>

namespace talvo::app {

// Creates the contract tables in the database of the site configuration,
// or brings existing ones up to date.  Returns a one-line summary of what
// was done for the progress output.
std::string UpgradeContractDatabase();

}  // namespace talvo::app
