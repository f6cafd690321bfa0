/*
 * Benchmarks four read operations of the contract component, each against a direct run of the SQL
 * it sends. Captured records the statements of one component call and adapts them to the engine,
 * and Reading picks the one that reads a given table. The per-case functions then time either
 * CallByName on the component or DirectQuery::Run on that SQL. GetEffectivePrice captures the
 * statements of every tier question once per data set in Lookups and can print their plans. The
 * multi-product case has only a component variant.
 */
#include "bench/query_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "bench/direct_query.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/connection/statement_log.h"
#include "foundation/data_access/sql/dialect.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"

namespace talvo::bench {
namespace {

// The columns GetAllLinesFromHeader is asked to return.
const char* const kLineFields[] = {"PRODID", "COMMCODE",      "ADMINOFFICE", "UNIT",
                                   "PRICE",  "EFFECTIVEDATE", "EXPIRYDATE",  "TAXPERCENT"};

// Gives "<engine>/<lines>", the data-set part that Split in the summary expects before the case
// name.
std::string Prefix(const DataSet& set) {
  return std::string(db::EngineName(set.database->engine())) + "/" + std::to_string(set.lines);
}

// A header identifier spread over the whole table, the same sequence for
// both variants.
int32_t HeaderAt(const DataSet& set, int64_t i) {
  // Multiplying by 7919 and reducing modulo the contract count scatters consecutive i over
  // 1..contracts. With 1000 contracts, i = 0, 1, 2 give 1, 920, 839.
  return 1 + static_cast<int32_t>((i * 7919) % set.contracts);
}

// The partner, product, commodity and unit come from the question. Office, date and quantity are
// the same constants for every question.
VariantList PriceArguments(const PriceQuestion& q) {
  return {Variant(q.partner), Variant(q.product), Variant(q.commodity), Variant(kAskOffice),
          Variant(kAskDate),  Variant(q.unit),    Variant(kAskQuantity)};
}

// Cases that reach the line component are marked skipped with an error when it is not registered,
// instead of failing inside the call.
bool LineComponentInstalled(benchmark::State& state) {
  if (ComponentRegistry::Instance().Has("TalvoContractMTS.ContractLine")) return true;
  state.SkipWithError("TalvoContractMTS.ContractLine is not available");
  return false;
}

// The statements a call sends, adapted to the engine.
template <class Call>
std::vector<std::string> Captured(const DataSet& set, Call&& call) {
  // Statements are kept in the order they were sent.
  db::StatementRecorder recorder;
  call();
  std::vector<std::string> statements;
  for (const std::string& sql : recorder.statements()) {
    statements.push_back(db::AdaptSql(sql, set.database->engine()));
  }
  return statements;
}

// The statement among `statements` that reads from `table_fragment` (the
// connection sends a session statement first).
const std::string& Reading(const std::vector<std::string>& statements,
                           const std::string& table_fragment) {
  // Returns the first match; throws runtime_error when no statement contains the fragment.
  for (const std::string& sql : statements) {
    if (sql.find(table_fragment) != std::string::npos) return sql;
  }
  throw std::runtime_error("no statement reads " + table_fragment);
}

void HeaderDetails(benchmark::State& state, const DataSet* set, bool direct) {
  set->database->Select();
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set->database);
  // The direct side gets its statements ready-made: adapting them is part
  // of the component's cost, not of the baseline's.
  constexpr int64_t kHeaders = 1000;
  std::vector<std::string> sql;
  // Precomputes the 1000 statements for HeaderAt(0..999), the same ids the component variant asks
  // for, so neither side's adapting cost lands in the baseline.
  for (int64_t i = 0; i < kHeaders; ++i) {
    sql.push_back(db::AdaptSql("SELECT * FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " +
                                   std::to_string(HeaderAt(*set, i)),
                               set->database->engine()));
  }
  int64_t i = 0;
  for (auto _ : state) {
    // Both variants wrap after 1000 headers.
    const int64_t n = i++ % kHeaders;
    if (direct) {
      benchmark::DoNotOptimize(client->Run(sql[n]));
    } else {
      benchmark::DoNotOptimize(
          CallByName(query, "GetContractHeaderDetails", {Variant(HeaderAt(*set, n))}));
    }
  }
}

void AllLines(benchmark::State& state, const DataSet* set, bool direct) {
  set->database->Select();
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  VariantList names;
  for (const char* field : kLineFields) names.emplace_back(field);
  const Variant fields(SafeArray::FromList(names));
  // The data set's 100-line contract, with the fields of kLineFields.
  const VariantList args{Variant(set->hundred_line_header), fields};
  const std::vector<std::string> sql =
      Captured(*set, [&] { CallByName(query, "GetAllLinesFromHeader", args); });
  // The reference points into `sql`, which lives until the function returns.
  const std::string& line_list = Reading(sql, " FROM CONTRACTLINE WHERE");
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set->database);
  for (auto _ : state) {
    if (direct) {
      benchmark::DoNotOptimize(client->Run(line_list));
    } else {
      benchmark::DoNotOptimize(CallByName(query, "GetAllLinesFromHeader", args));
    }
  }
}

// Prints the statements of one lookup with their query plans.
void Explain(const DataSet& set, const std::vector<std::string>& statements) {
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set.database);
  for (const std::string& sql : statements) {
    // rfind at position 0 tests for the prefix, so only statements starting with SELECT get a
    // plan.
    if (sql.rfind("SELECT", 0) != 0) continue;  // session statements
    // Plans go to standard error, apart from the benchmark table on standard output.
    std::fprintf(stderr, "%s\n%s\n", sql.c_str(), client->Plan(sql).c_str());
  }
}

// The statements each tier question sent, captured once per data set.
struct CapturedLookups {
  // One list per tier question, in the order of set.tier_questions, so entry n belongs to question
  // n.
  std::vector<std::vector<std::string>> statements;
  double found = 0;  // share of questions that found a line
};

const CapturedLookups& Lookups(const DataSet& set, const ObjectPtr& query) {
  // Keyed by data set address, so the three GetEffectivePrice variants capture once and share the
  // result.
  static std::map<const DataSet*, CapturedLookups> cache;
  // try_emplace inserts an empty entry on the first call; `added` is false after that.
  auto [entry, added] = cache.try_emplace(&set);
  if (!added) return entry->second;
  int64_t found = 0;
  for (const PriceQuestion& q : set.tier_questions) {
    entry->second.statements.push_back(Captured(set, [&] {
      // A call counts as found when its result is an object. For example, 750 found of 1000
      // questions gives 0.75.
      found += CallByName(query, "GetEffectivePrice", PriceArguments(q)).AsObject() ? 1 : 0;
    }));
  }
  entry->second.found = static_cast<double>(found) / set.tier_questions.size();
  // Any value of the variable turns this on; only the first question's statements are explained.
  if (std::getenv("TALVO_BENCH_EXPLAIN")) Explain(set, entry->second.statements.front());
  return entry->second;
}

// 0: the component; 1: its SELECT alone; 2: every SELECT it sent.
void EffectivePrice(benchmark::State& state, const DataSet* set, int variant) {
  if (!LineComponentInstalled(state)) return;
  set->database->Select();
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  const CapturedLookups& lookups = Lookups(*set, query);
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set->database);
  size_t i = 0;
  for (auto _ : state) {
    // Steps through the questions in capture order, so entry n matches question n.
    const size_t n = i++ % set->tier_questions.size();
    if (variant == 0) {
      benchmark::DoNotOptimize(
          CallByName(query, "GetEffectivePrice", PriceArguments(set->tier_questions[n])));
    } else if (variant == 1) {
      // Runs only the statement containing " FROM CONTRACTLINE INNER JOIN"; Reading throws if
      // question n sent none.
      benchmark::DoNotOptimize(
          client->Run(Reading(lookups.statements[n], " FROM CONTRACTLINE INNER JOIN")));
    } else {
      // Replays every captured statement of the question, session statements included.
      for (const std::string& sql : lookups.statements[n]) {
        benchmark::DoNotOptimize(client->Run(sql));
      }
    }
  }
  size_t sent = 0;
  for (const auto& list : lookups.statements) sent += list.size();
  state.counters["found"] = lookups.found;
  // The average statements per question; for example, 3000 statements over 1000 questions gives 3.
  state.counters["statements"] = static_cast<double>(sent) / lookups.statements.size();
}

void ProductPrices(benchmark::State& state, const DataSet* set, size_t products) {
  if (!LineComponentInstalled(state)) return;
  set->database->Select();
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  auto details = Dictionary::Create();
  // Takes at most `products` questions, fewer when product_questions is shorter, each keyed by its
  // product.
  for (size_t i = 0; i < products && i < set->product_questions.size(); ++i) {
    const PriceQuestion& q = set->product_questions[i];
    details->Add(
        Variant(q.product),
        Variant(SafeArray::FromList({Variant(q.partner), Variant(q.commodity), Variant(q.unit)})));
  }
  const VariantList args{Variant(kAskOffice), Variant(kAskDate), Variant(kAskQuantity),
                         Variant(details)};
  int32_t found = 0;
  for (auto _ : state) {
    // `found` keeps the size of the last result dictionary.
    DictionaryPtr result = CallByName(query, "GetEffectivePriceforPdts", args).AsDictionary();
    found = result->Count();
  }
  // Items count the dictionary's entries, so the rate is products per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(details->Count()));
  state.counters["found"] = found;
}

}  // namespace

void RegisterQueryBenchmarks(const DataSet& set) {
  const std::string prefix = Prefix(set);
  const DataSet* data = &set;
  auto add = [&](const std::string& name, auto&& body) {
    return benchmark::RegisterBenchmark((prefix + "/" + name).c_str(), body)
        ->Unit(benchmark::kMicrosecond);
  };
  add("GetContractHeaderDetails/component", [data](auto& s) { HeaderDetails(s, data, false); });
  add("GetContractHeaderDetails/direct", [data](auto& s) { HeaderDetails(s, data, true); });
  add("GetAllLinesFromHeader/component", [data](auto& s) { AllLines(s, data, false); });
  add("GetAllLinesFromHeader/direct", [data](auto& s) { AllLines(s, data, true); });
  add("GetEffectivePrice/component", [data](auto& s) { EffectivePrice(s, data, 0); });
  add("GetEffectivePrice/direct", [data](auto& s) { EffectivePrice(s, data, 1); });
  add("GetEffectivePrice/direct_all", [data](auto& s) { EffectivePrice(s, data, 2); });
  // Each size is switched to milliseconds after registration.
  for (size_t products : {100, 1000, 10000}) {
    add("GetEffectivePriceforPdts/" + std::to_string(products), [data, products](auto& s) {
      ProductPrices(s, data, products);
    })->Unit(benchmark::kMillisecond);
  }
}

}  // namespace talvo::bench
