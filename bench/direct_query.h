// Running a statement straight on the engine's client library (sqlite3,
// libpq) in this process: the baseline the component stack is measured
// against.  Every value of every row is read, as the components read them.
// Statements are the engine's best case: their values bound as parameters
// of a statement prepared once for every statement of the same form.
#pragma once

#include <memory>
#include <string>

#include "bench/bench_database.h"

namespace talvo::bench {

class DirectQuery {
 public:
  virtual ~DirectQuery() = default;
  // Runs an engine-ready statement (already adapted to the engine) and
  // returns the number of rows read.
  virtual size_t Run(const std::string& sql) = 0;
  // The engine's query plan of a statement, one step per line.
  virtual std::string Plan(const std::string& sql) = 0;
};

std::unique_ptr<DirectQuery> OpenDirectQuery(const BenchDatabase& database);

}  // namespace talvo::bench
