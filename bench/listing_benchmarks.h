// The listing cases, registered once per data set under
// "<engine>/<lines>/<case>/<variant>":
//   GetActiveContractFieldsperSupplier/{component,direct}   the active lines
//       of one product (products of the tier questions, in turn)
//   GetContractsForAutomaticRFQGeneration/{component,direct} one category of
//       twenty, lines expiring within 30 days
// "direct" runs the SELECT the component sent on sqlite3 / libpq.
#pragma once

#include "bench/data_set.h"

namespace talvo::bench {

void RegisterListingBenchmarks(const DataSet& set);

}  // namespace talvo::bench
