// The figures the benchmarks exist for, printed after the usual table:
// component / direct ratios, the growth of the multi-product lookup with
// the number of products, and the large data set against the default one.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace talvo::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // Prints the summary to standard output.
  void PrintSummary() const;

 private:
  // Seconds of real time per iteration, by benchmark name.
  std::map<std::string, double> seconds_;
};

}  // namespace talvo::bench
