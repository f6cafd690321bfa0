// The benchmark cases, registered once per generated data set under
// "<engine>/<lines>/<case>/<variant>":
//   GetContractHeaderDetails/{component,direct}
//   GetAllLinesFromHeader/{component,direct}        the 100-line contract
//   GetEffectivePrice/{component,direct,direct_all} search form, lines with
//       tiers; "direct" runs the lookup's SELECT alone, "direct_all" also
//       the tier SELECTs the line component ran for the same question
//   GetEffectivePriceforPdts/{100,1000,10000}       products per call
// "direct" runs the very SQL the component sent (captured, then adapted to
// the engine) on sqlite3 / libpq in this process.
#pragma once

#include "bench/data_set.h"

namespace talvo::bench {

void RegisterQueryBenchmarks(const DataSet& set);

}  // namespace talvo::bench
