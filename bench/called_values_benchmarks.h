// Orders posted against a contract line, each call its own transaction:
//   UpdateCalledValues/component          UpdateCalledValues by name
//   UpdateCalledValues/direct             the statements it must send, bare,
//                                         in one transaction: the result row
//                                         upsert and the line and header
//                                         UPDATE ... SET X = COALESCE(X,0)+n
//   UpdateCalledValues/callers_8          PostgreSQL: 8 callers at once, on
//                                         lines of one contract (they take
//                                         turns on its header row)
//   UpdateCalledValues/callers_8_spread   PostgreSQL: 8 callers, a contract
//                                         each
// The summary prints component / direct (goal: at most 2) and the calls per
// second of the concurrent cases.
#pragma once

#include "bench/data_set.h"

namespace talvo::bench {

void RegisterCalledValuesBenchmarks(const DataSet& set);

}  // namespace talvo::bench
