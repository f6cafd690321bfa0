// talvo_bench: the query component against the engines' own client
// libraries, on generated data sets.
//
//   talvo_bench                          SQLite, 100,000 lines (about a minute)
//   TALVO_TEST_PG_URI=postgresql://...   also PostgreSQL (a database is created
//                                        on that server and dropped at the end)
//   TALVO_BENCH_LARGE=1                  also 1,000,000-line data sets (slow to
//                                        generate), compared with the default
//   TALVO_BENCH_LINES=n                  another default size
//   TALVO_BENCH_EXPLAIN=1                prints one price lookup's statements
//                                        with the engine's query plans
//   TALVO_BENCH_KEEP=1                   keeps the data sets (SQLite files,
//                                        PostgreSQL databases) for a look
//                                        with sqlite3 / psql
// Google Benchmark's own options work as usual (--benchmark_filter=Price).
// The data sets live in a scratch folder under the temporary directory and
// are removed at the end.  The summary after the table prints the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/all_components.h"
#include "bench/alert_benchmarks.h"
#include "bench/called_values_benchmarks.h"
#include "bench/data_set.h"
#include "bench/http_benchmarks.h"
#include "bench/line_activation_benchmarks.h"
#include "bench/listing_benchmarks.h"
#include "bench/query_benchmarks.h"
#include "bench/summary.h"

namespace {

using talvo::bench::BenchDatabase;
using talvo::bench::DataSet;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The scratch folder, removed with everything in it when the run ends.
struct ScratchFolder {
  ScratchFolder()
      : path(std::filesystem::temp_directory_path() /
             ("talvo-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    if (!Environment("TALVO_BENCH_KEEP").empty()) {
      std::fprintf(stderr, "Data sets kept in %s\n", path.c_str());
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

std::unique_ptr<DataSet> Make(bool postgres, int32_t lines, const ScratchFolder& folder) {
  const auto start = std::chrono::steady_clock::now();
  const std::string name = std::string(postgres ? "talvo_bench_pg_" : "talvo_bench_sqlite_") +
                           std::to_string(::getpid()) + "_" + std::to_string(lines);
  std::unique_ptr<BenchDatabase> database =
      postgres ? BenchDatabase::CreatePostgres(Environment("TALVO_TEST_PG_URI"),
                                               folder.path.string(), name)
               : BenchDatabase::CreateSqlite(folder.path.string(), name);
  auto set = std::make_unique<DataSet>(talvo::bench::Generate(std::move(database), lines));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "Generated %s data set of %d lines in %.1f s\n",
               postgres ? "PostgreSQL" : "SQLite", lines, took.count());
  return set;
}

// The arguments with a short default measuring time (0.3 s per case) unless
// the caller chose one.
std::vector<char*> Arguments(int argc, char** argv) {
  static char short_time[] = "--benchmark_min_time=0.3";
  std::vector<char*> arguments(argv, argv + argc);
  bool chosen = false;
  for (int i = 1; i < argc; ++i) {
    chosen = chosen || std::string(argv[i]).rfind("--benchmark_min_time", 0) == 0;
  }
  if (!chosen) arguments.insert(arguments.begin() + 1, short_time);
  arguments.push_back(nullptr);
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> arguments = Arguments(argc, argv);
  argc = static_cast<int>(arguments.size()) - 1;
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  talvo::RegisterAllComponents();

  const std::string lines_text = Environment("TALVO_BENCH_LINES");
  const int32_t lines = lines_text.empty() ? 100000 : std::stoi(lines_text);
  std::vector<int32_t> sizes{lines};
  if (Environment("TALVO_BENCH_LARGE") == "1") sizes.push_back(lines * 10);
  std::vector<bool> engines{false};
  if (!Environment("TALVO_TEST_PG_URI").empty()) engines.push_back(true);

  ScratchFolder folder;
  std::vector<std::unique_ptr<DataSet>> sets;
  try {
    for (bool postgres : engines) {
      for (int32_t size : sizes) sets.push_back(Make(postgres, size, folder));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Cannot generate the data sets: %s\n", e.what());
    return 1;
  }
  for (const auto& set : sets) {
    talvo::bench::RegisterQueryBenchmarks(*set);
    talvo::bench::RegisterAlertBenchmarks(*set);
    talvo::bench::RegisterListingBenchmarks(*set);
    talvo::bench::RegisterLineActivationBenchmarks(*set);
    talvo::bench::RegisterHttpBenchmarks(*set);
    talvo::bench::RegisterCalledValuesBenchmarks(*set);
  }

  talvo::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
