// The contract search: criteria of the search page turned into SQL text.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/data_access/connection.h"
#include "foundation/values/dictionary.h"

namespace talvo::contract_query::search {

// The search's SQL text as the system writes it (one dialect for every
// engine); see Contract::SearchContracts.
std::string BuildSearchSql(const Dictionary& criteria);

// Page sizes of SearchContractRows.
constexpr int32_t kDefaultPageSize = 100;
constexpr int32_t kMaximumPageSize = 1000;

}  // namespace talvo::contract_query::search
