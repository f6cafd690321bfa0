// Writing generated rows fast: prepared statements in one transaction on
// SQLite, multi-row INSERTs in one transaction on PostgreSQL, both on the
// engine's own client library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bench/bench_database.h"

namespace talvo::bench {

struct HeaderRow {
  int32_t id = 0;
  int32_t partner = 0;
  std::string currency;
  std::string term_suffix;  // the term codes are "PT" + suffix, "PM" + suffix, ...
};

struct LineRow {
  int32_t header = 0;
  int32_t line = 0;
  std::optional<int32_t> product;
  std::string commodity;
  std::optional<std::string> office;
  std::string unit;
  double effective = 0;  // date serials
  std::optional<double> expiry;
  double quantity = 0;
  double price = 0;
  double discount_percentage = 0;
  double discount_amount = 0;
  bool price_tiers = false;
  bool discount_tiers = false;
  std::optional<int32_t> breakup_type;
  std::optional<int32_t> eligibility;
  double called = 0;
  std::optional<double> invoiced;
  double freight = 0;
  int32_t lead_time = 0;
  double tax = 0;
  double lot_size = 0;
};

struct TierRow {
  int32_t header = 0;
  int32_t line = 0;
  double quantity = 0;
  double value = 0;              // PRICE, or DISCPERC
  std::optional<double> amount;  // DISCAMOUNT of a discount tier
};

class DataWriter {
 public:
  virtual ~DataWriter() = default;
  virtual void Header(const HeaderRow& row) = 0;
  virtual void Line(const LineRow& row) = 0;
  virtual void PriceTier(const TierRow& row) = 0;
  virtual void DiscountTier(const TierRow& row) = 0;
  // Writes what is pending and commits; prepares the engine's statistics.
  virtual void Finish() = 0;
};

std::unique_ptr<DataWriter> OpenSqliteWriter(const std::string& path);
std::unique_ptr<DataWriter> OpenPostgresWriter(const std::string& conninfo);

inline std::unique_ptr<DataWriter> OpenWriter(const BenchDatabase& database) {
  return database.engine() == db::Engine::SQLite ? OpenSqliteWriter(database.client_target())
                                                 : OpenPostgresWriter(database.client_target());
}

}  // namespace talvo::bench
