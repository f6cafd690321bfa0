// Activating every line of a contract, the bulk path of line activation:
//   ActivateContractLines/component_1000    a 1,000-line contract
//   ActivateContractLines/component_10000   a 10,000-line contract
//   ActivateContractLines/direct_10000      a bare UPDATE ... SET LINESTATUS
//                                           of the same 10,000 lines
// The contracts belong to a partner of the data set, so the overlap check
// runs against that partner's active lines.  The summary prints the
// 10,000 / 1,000 ratio (linear: about 10) and component / direct.
#pragma once

#include "bench/data_set.h"

namespace talvo::bench {

void RegisterLineActivationBenchmarks(const DataSet& set);

}  // namespace talvo::bench
