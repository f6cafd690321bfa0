// The alert component against its bare statements, on a data set's
// database:
//   RaiseAlerts/{component,direct}               1,000 subscribed receivers
//   BatchDeleteExpiredAlerts/{component,direct}  100,000 expired alerts
//                                                beside 10,000 live ones
// "direct" runs the statements the component sent (captured once, adapted
// to the engine) on sqlite3 / libpq in this process.
#pragma once

#include "bench/data_set.h"

namespace talvo::bench {

void RegisterAlertBenchmarks(const DataSet& set);

}  // namespace talvo::bench
