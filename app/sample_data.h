// Sample contracts for trying the system (`talvo init --sample-data`).
#pragma once

#include <string>

namespace talvo::app {

// Adds master data (products 1001 and 1002, partner 7 with address 70,
// office "Berlin", a EUR->USD rate) and one active contract with three
// lines and price tiers, all through the components and in one
// transaction.  Returns a one-line summary.
std::string AddSampleContracts();

}  // namespace talvo::app
