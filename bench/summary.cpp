/*
 * Collects each benchmark's real time per iteration as runs are reported, then prints ratios and
 * growth figures per data set after the console table. ReportRuns must see the runs before
 * PrintSummary is called. Split takes names apart in the "<engine>/<lines>/<method>/<variant>"
 * form the registration code uses. Each line of the summary prints only when every case it
 * compares was measured.
 */
#include "bench/summary.h"

#include <cstdio>
#include <set>

namespace talvo::bench {
namespace {

// "sqlite/100000/GetEffectivePrice/direct" -> {"sqlite/100000", "GetEffectivePrice", "direct"}
struct Name {
  // Engine and line count together, such as "sqlite/100000".
  std::string data_set;
  std::string method;
  std::string variant;
};

// Slashes are found at 6, 13 and 31 in "sqlite/100000/GetEffectivePrice/direct". That gives
// "sqlite/100000" from 0 to 13, 17 characters from 14 for the method, and "direct" after 31.
Name Split(const std::string& name) {
  const size_t engine_end = name.find('/');
  const size_t data_end = name.find('/', engine_end + 1);
  const size_t method_end = name.find('/', data_end + 1);
  return {name.substr(0, data_end), name.substr(data_end + 1, method_end - data_end - 1),
          name.substr(method_end + 1)};
}

// One millisecond or more prints as milliseconds with two decimals, less prints as microseconds
// with one. For example, 0.0025 gives "2.50 ms" and 0.00004 gives "40.0 us".
std::string Time(double seconds) {
  char text[32];
  if (seconds >= 1e-3) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  }
  return text;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  // The usual table is printed first, before any times are recorded.
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Errored runs, aggregate rows and zero-iteration runs are skipped, the last so the division
    // cannot be by zero. A later run of the same name replaces the earlier one.
    if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
    seconds_[run.run_name.function_name] = run.real_accumulated_time / run.iterations;
  }
}

void SummaryReporter::PrintSummary() const {
  // Returns a pointer into the map, or nullptr. The map is not changed while printing, so the
  // pointers stay valid.
  auto find = [&](const std::string& name) -> const double* {
    auto found = seconds_.find(name);
    return found == seconds_.end() ? nullptr : &found->second;
  };
  std::printf("\nSummary (real time per call)\n");
  std::set<std::string> data_sets;
  // Data sets come out in string order of their names.
  for (const auto& [name, seconds] : seconds_) data_sets.insert(Split(name).data_set);
  for (const std::string& set : data_sets) {
    std::printf("%s\n", set.c_str());
    for (const char* method :
         {"GetContractHeaderDetails", "GetAllLinesFromHeader", "GetEffectivePrice", "RaiseAlerts",
          "BatchDeleteExpiredAlerts", "GetActiveContractFieldsperSupplier",
          "GetContractsForAutomaticRFQGeneration"}) {
      const double* component = find(set + "/" + method + "/component");
      if (!component) continue;
      std::printf("  %-26s component %s", method, Time(*component).c_str());
      for (const char* direct : {"direct", "direct_all"}) {
        if (const double* baseline = find(set + "/" + method + "/" + direct)) {
          // For example, 120 us against 100 us gives 1.20x, which meets GetEffectivePrice's goal
          // of 1.2.
          const double ratio = *component / *baseline;
          std::printf("  %s %s (ratio %.2fx", direct, Time(*baseline).c_str(), ratio);
          // The goals stand against the query alone ("direct").
          const double goal = std::string(direct) != "direct"                  ? 0
                              : std::string(method) == "GetEffectivePrice"     ? 1.2
                              : std::string(method) == "GetAllLinesFromHeader" ? 1.5
                                                                               : 0;
          if (goal > 0) {
            std::printf(", goal <= %.1fx: %s", goal, ratio <= goal ? "met" : "missed");
            // What the component adds to the engine's work: the part of a
            // miss that the component stack, not the engine, spends.
            if (ratio > goal) {
              // For example, a component at 150 us against a baseline of 100 us prints 50.0 us.
              std::printf("; %s of each call outside the statement",
                          Time(*component - *baseline).c_str());
            }
          }
          std::printf(")");
        }
      }
      std::printf("\n");
    }
    {
      const std::string activation = set + "/ActivateContractLines/";
      const double* small = find(activation + "component_1000");
      const double* large = find(activation + "component_10000");
      const double* bare = find(activation + "direct_10000");
      // Linear growth from 1,000 to 10,000 lines would show about 10x.
      if (small && large) {
        std::printf("  ActivateContractLines      10,000 lines %s, 1,000 lines %s (ratio %.2fx)\n",
                    Time(*large).c_str(), Time(*small).c_str(), *large / *small);
      }
      if (large && bare) {
        std::printf("  ActivateContractLines      component %s  bare UPDATE %s (ratio %.2fx)\n",
                    Time(*large).c_str(), Time(*bare).c_str(), *large / *bare);
      }
    }
    if (const double* http = find(set + "/CallOverHttp/http")) {
      if (const double* local = find(set + "/CallOverHttp/in_process")) {
        const double ratio = *http / *local;
        std::printf(
            "  /call over HTTP            %s  in process %s (ratio %.2fx, goal <= 2x: %s)\n",
            Time(*http).c_str(), Time(*local).c_str(), ratio, ratio <= 2 ? "met" : "missed");
        // The part of the ratio no component can change: the round trip of a
        // request that does no work, on this machine and its kernel.
        if (const double* health = find(set + "/CallOverHttp/health")) {
          // For example, http 300 us, health 100 us and in process 100 us print 200 us and 2.00x.
          std::printf(
              "  /call over HTTP            of which GET /health alone %s; the call's own work "
              "over HTTP %s against %s in process (%.2fx)\n",
              Time(*health).c_str(), Time(*http - *health).c_str(), Time(*local).c_str(),
              (*http - *health) / *local);
        }
      }
    }
    if (const double* batch = find(set + "/CreateContractLine/batch")) {
      if (const double* bare = find(set + "/CreateContractLine/bare_insert")) {
        const double ratio = *batch / *bare;
        // The batch endpoint's time against the same rows as bare INSERTs, with a goal of 3x.
        std::printf(
            "  CreateContractLine x100    /batch %s  bare INSERTs %s (ratio %.2fx, goal <= 3x: "
            "%s)\n",
            Time(*batch).c_str(), Time(*bare).c_str(), ratio, ratio <= 3 ? "met" : "missed");
      }
    }
    {
      const std::string called = set + "/UpdateCalledValues/";
      const double* component = find(called + "component");
      const double* bare = find(called + "direct");
      if (component && bare) {
        std::printf("  UpdateCalledValues         component %s  bare statements %s (ratio %.2fx)\n",
                    Time(*component).c_str(), Time(*bare).c_str(), *component / *bare);
      }
      for (const char* callers : {"callers_8", "callers_8_spread"}) {
        // Wall time over every caller's calls together: its inverse is
        // the callers' throughput.
        if (const double* call = find(called + callers)) {
          // One over seconds per iteration. For example, 0.002 s prints 500 calls/s.
          std::printf("  UpdateCalledValues         %s: %.0f calls/s\n", callers, 1 / *call);
        }
      }
    }
    const double* previous = nullptr;
    for (const char* products : {"100", "1000", "10000"}) {
      const double* call = find(set + "/GetEffectivePriceforPdts/" + products);
      if (!call) continue;
      // The per-product time divides by the count in the name. For example, 50 ms for 10000
      // products gives 5.0 us.
      std::printf("  GetEffectivePriceforPdts %5s products: %s (%s per product)", products,
                  Time(*call).c_str(), Time(*call / std::stod(products)).c_str());
      // Compares with the previous size that was found.
      if (previous) std::printf("  x%.1f for 10x the products", *call / *previous);
      std::printf("\n");
      previous = call;
    }
    // Per product at 10,000 products against one GetEffectivePrice call.
    const double* many = find(set + "/GetEffectivePriceforPdts/10000");
    const double* one = find(set + "/GetEffectivePrice/component");
    if (many && one) {
      // For example, 50 ms / 10000 = 5 us per product, against a 20 us single call, gives 0.25x,
      // which meets the goal.
      const double ratio = *many / 10000 / *one;
      std::printf(
          "  GetEffectivePriceforPdts   per product / one GetEffectivePrice %.2fx (goal <= "
          "0.3x: %s)\n",
          ratio, ratio <= 0.3 ? "met" : "missed");
    }
  }
  // Each figure of a larger data set against the same case on a smaller one
  // of the same engine.
  for (const auto& [name, seconds] : seconds_) {
    const Name parts = Split(name);
    for (const std::string& smaller : data_sets) {
      // Only a different data set of the same engine, the text before the first slash, is
      // compared.
      if (smaller == parts.data_set || smaller.substr(0, smaller.find('/')) !=
                                           parts.data_set.substr(0, parts.data_set.find('/'))) {
        continue;
      }
      const auto size = [](const std::string& set) {
        // The line count after the slash; "sqlite/100000" gives 100000.
        return std::stol(set.substr(set.find('/') + 1));
      };
      // Only smaller sets serve as the base, so each pair is printed once, the larger against the
      // smaller.
      if (size(smaller) >= size(parts.data_set)) continue;
      if (const double* base = find(smaller + "/" + parts.method + "/" + parts.variant)) {
        std::printf("%s against %s: %s / %s = %.2fx\n", name.c_str(), smaller.c_str(),
                    Time(seconds).c_str(), Time(*base).c_str(), seconds / *base);
      }
    }
  }
}

}  // namespace talvo::bench
