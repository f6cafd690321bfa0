// The generated contract data set the benchmarks run against.
//
// Shape for `lines` active lines (100,000 by default, 1,000,000 with
// TALVO_BENCH_LARGE=1): lines / 10 contracts of lines / 100 partners, the
// first contract with exactly 100 lines (the line-list case), the others
// with about ten.  Seven lines in ten are product lines (lines / 5
// products, each in the commodity its number falls in), three in ten
// commodity lines (lines / 100 commodity codes); six in ten are valid for
// every office, the rest for one of five; most in unit EA; validity windows
// from 2024 on, some expired, many open-ended; a fifth of the lines carry
// three price tiers, half of those also three discount tiers.  The
// catalogue grows with the data set, so a lookup has about as many
// candidates in both sizes and the difference between them is what the
// indexes cost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_database.h"
#include "foundation/values/date_time.h"

namespace talvo::bench {

// The question every lookup of the benchmarks asks: on this date, for this
// office and quantity.
inline const DateTime kAskDate = DateTime::FromParts(2026, 6, 1);
inline const char* const kAskOffice = "OFF1";
constexpr double kAskQuantity = 25;

// A product of a partner, as GetEffectivePrice and GetEffectivePriceforPdts
// are asked about it.
struct PriceQuestion {
  int32_t partner = 0;
  int32_t product = 0;
  std::string commodity;
  std::string unit;
};

struct DataSet {
  std::unique_ptr<BenchDatabase> database;
  int32_t lines = 0;
  int32_t contracts = 0;
  int32_t hundred_line_header = 1;
  // Product lines with price tiers that are valid on kAskDate.
  std::vector<PriceQuestion> tier_questions;
  // Distinct products (about one in ten without any line), for the
  // multi-product lookup.
  std::vector<PriceQuestion> product_questions;
};

// Fills `database` (schema already in place) in one transaction.
DataSet Generate(std::unique_ptr<BenchDatabase> database, int32_t lines);

// Runs one statement on a connection of its own, committed at once: the
// set-up of a benchmark, outside what it measures.
void ExecuteStatement(const std::string& sql);

// The identifier after the highest contract header: the data set writes
// its headers with their numbers given, so the identity does not know them
// and a benchmark's own contract is numbered after them.
int32_t NextHeaderId();

}  // namespace talvo::bench
