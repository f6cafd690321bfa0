// One lookup asked over HTTP against the same lookup called in this
// process: the cost of `talvo serve` itself.
//   CallOverHttp/http        POST /call of GetEffectivePrice to a `talvo
//                            serve` of the data set's site, from a plain
//                            keep-alive client with default socket options
//   CallOverHttp/in_process  the same calls through CallByName, each in a
//                            transaction as the server runs it
#pragma once

#include "bench/data_set.h"

namespace talvo::bench {

void RegisterHttpBenchmarks(const DataSet& set);

}  // namespace talvo::bench
