/*
 * Benchmarks two listing queries of the contract component against their own SQL run directly. For
 * each product or question, the component is called once under a StatementRecorder to capture the
 * SELECT it sends. That SELECT is adapted to the engine and replayed on a DirectQuery client in
 * the direct variant, while the component variant calls the method by name every iteration. The
 * RFQ case first gives the data set categories and header expiry dates, once per data set.
 */
#include "bench/listing_benchmarks.h"

#include <benchmark/benchmark.h>

#include <set>
#include <stdexcept>

#include "bench/direct_query.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/sql/dialect.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/data_access/connection/statement_log.h"
#include "foundation/values/safe_array.h"

namespace talvo::bench {
namespace {

// The number of categories the headers are spread over; the RFQ case asks for only one of them.
constexpr int32_t kCategories = 20;
// The day window passed to the RFQ query; the expiry set in AddCategories falls ten days out,
// inside it.
constexpr int32_t kDays = 30;

// The generated set has no categories and no header expiry: give every
// contract one of twenty categories and a third of them an expiry soon
// after the clock's today, so the listing meets lines of both kinds.
void AddCategories(const DataSet& set) {
  // Keyed by the data set's address, so the updates run once even though both RFQ variants call
  // this. A repeat call returns at once.
  static std::set<const DataSet*> done;
  if (!done.insert(&set).second) return;
  set.database->Select();
  db::ConnectionPtr connection = GetTalvoConnection();
  // CATEGORYID becomes 1..20. For example, header 7 gets 8 and header 20 gets 1.
  connection->Execute("UPDATE CONTRACTHEADER SET CATEGORYID = 1 + CONTRACTHEADERID % " +
                      std::to_string(kCategories));
  // Every header whose id is divisible by 3 expires ten days after the clock's today.
  connection->Execute("UPDATE CONTRACTHEADER SET EXPIRYDATE = " +
                      db::SqlDate(DateTime::FromSerial(Clock::Today().serial + 10)) +
                      " WHERE CONTRACTHEADERID % 3 = 0");
  CloseConnection(connection);
}

// The SELECT a call sends, adapted to the engine.
template <class Call>
std::string SelectOf(const DataSet& set, const std::string& fragment, Call&& call) {
  // The recorder collects the statements sent while it lives. The first one containing `fragment`
  // is returned adapted, and a call that sent none throws.
  db::StatementRecorder recorder;
  call();
  for (const std::string& sql : recorder.statements()) {
    if (sql.find(fragment) != std::string::npos) return db::AdaptSql(sql, set.database->engine());
  }
  throw std::runtime_error("no statement reads " + fragment);
}

void SupplierFields(benchmark::State& state, const DataSet* set, bool direct) {
  set->database->Select();
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  const Variant names(
      SafeArray::FromList({Variant("BUSINESSPARTNERID"), Variant("CONTRACTLINEID"),
                           Variant("PRICE"), Variant("UNIT"), Variant("CURRENCYCODE")}));
  // Question n is taken modulo the number of tier questions, so when there are fewer than 500 the
  // products repeat in turn.
  auto args = [&](size_t n) {
    return VariantList{Variant(set->tier_questions[n % set->tier_questions.size()].product), names};
  };
  constexpr size_t kProducts = 500;
  std::vector<std::string> sql;
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set->database);
  // The direct variant captures all 500 SELECTs before timing starts, by calling the component
  // once per product.
  if (direct) {
    for (size_t n = 0; n < kProducts; ++n) {
      sql.push_back(SelectOf(*set, "FROM CONTRACTLINE, CONTRACTHEADER", [&] {
        CallByName(query, "GetActiveContractFieldsperSupplier", args(n));
      }));
    }
  }
  size_t i = 0;
  for (auto _ : state) {
    // Both variants step through the same 500 products in the same order, wrapping after the last.
    const size_t n = i++ % kProducts;
    if (direct) {
      benchmark::DoNotOptimize(client->Run(sql[n]));
    } else {
      benchmark::DoNotOptimize(CallByName(query, "GetActiveContractFieldsperSupplier", args(n)));
    }
  }
}

void RfqCandidates(benchmark::State& state, const DataSet* set, bool direct) {
  AddCategories(*set);
  set->database->Select();
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  // Asks only for category 7, which with CATEGORYID = 1 + id % 20 means headers whose id % 20 is
  // 6.
  const VariantList args{Variant(SafeArray::FromList({Variant(int32_t{7})})), Variant(kDays)};
  const std::string sql = SelectOf(*set, "RFQGENERATED", [&] {
    CallByName(query, "GetContractsForAutomaticRFQGeneration", args);
  });
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set->database);
  size_t rows = 0;
  for (auto _ : state) {
    if (direct) {
      // `rows` keeps the last iteration's row count, which is reported as a counter after the
      // loop.
      rows = client->Run(sql);
      benchmark::DoNotOptimize(rows);
    } else {
      benchmark::DoNotOptimize(CallByName(query, "GetContractsForAutomaticRFQGeneration", args));
    }
  }
  if (direct) state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

void RegisterListingBenchmarks(const DataSet& set) {
  const std::string prefix =
      std::string(db::EngineName(set.database->engine())) + "/" + std::to_string(set.lines);
  const DataSet* data = &set;
  // Registers in microseconds and returns the benchmark so that the caller could set more options.
  auto add = [&](const std::string& name, auto&& body) {
    return benchmark::RegisterBenchmark((prefix + "/" + name).c_str(), body)
        ->Unit(benchmark::kMicrosecond);
  };
  add("GetActiveContractFieldsperSupplier/component",
      [data](auto& s) { SupplierFields(s, data, false); });
  add("GetActiveContractFieldsperSupplier/direct",
      [data](auto& s) { SupplierFields(s, data, true); });
  add("GetContractsForAutomaticRFQGeneration/component",
      [data](auto& s) { RfqCandidates(s, data, false); });
  add("GetContractsForAutomaticRFQGeneration/direct",
      [data](auto& s) { RfqCandidates(s, data, true); });
}

}  // namespace talvo::bench
