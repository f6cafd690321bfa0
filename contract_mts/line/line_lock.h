// Holding contract lines while a change computes their amount from what
// they store.
//
// Every writer that reads a line's quantity, price, discount or tiers to
// compute what it writes back takes the line first: a second writer of the
// same line then waits for the first to commit and reads what it wrote, so
// LINEAMOUNT always matches the values stored beside it.  The tiers of a
// line are covered by the same lock: whoever changes them brings the line
// into line with them under it.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/data_access/connection.h"

namespace talvo::contract_mts {

// Holds the lines of `header_id` numbered in `line_list` (an SQL list of
// numbers) until the transaction ends, taken in line number order.
void LockLines(db::Connection& connection, int32_t header_id, std::string_view line_list);

// Holds one line.
void LockLine(db::Connection& connection, int32_t header_id, int32_t line_id);

}  // namespace talvo::contract_mts
