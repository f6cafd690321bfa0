/*
 * Benchmarks orders posted against a contract line. Each order goes either through the
 * ContractLine component's UpdateCalledValues, called by name, or as the same statements sent bare
 * through a DirectQuery client; on PostgreSQL, eight threads also post at once. Each case selects
 * the data set's database and adds its own active contract, numbered after the existing headers.
 * It then runs the timed loop and deletes the contract's results, lines and header. In ManyCallers
 * the threads share the contract number through shared_header, which thread 0 sets before its
 * loop.
 */
#include "bench/called_values_benchmarks.h"

#include <benchmark/benchmark.h>

#include <string>

#include "bench/direct_query.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"

namespace talvo::bench {
namespace {

// Thread count of the concurrent cases; it is also the number of lines of the shared contract and
// of contracts in the spread case.
constexpr int kCallers = 8;

// An active contract with `lines` active lines, limits enforced and not
// reached (no alert is raised), numbered after the data set's headers;
// returns its identifier.
int32_t ActiveContract(int32_t lines) {
  // Taken as MAX + 1, so the header lies past every generated one; VALUECONTROL 1 with 1e15 maxima
  // keeps the limits enforced but out of reach.
  const int32_t header = NextHeaderId();
  ExecuteStatement(
      "INSERT INTO CONTRACTHEADER (CONTRACTHEADERID, TITLE, HEADERSTATUS, BUYERID, VALUECONTROL, "
      "MAXAMOUNT) VALUES (" +
      std::to_string(header) + ", 'bench called values', 25, 'benchbuyer', 1, 1e15)");
  // With lines = 0 only the header is written; ManyCallers then adds the lines itself.
  for (int32_t line = 1; line <= lines; ++line) {
    ExecuteStatement(
        "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINESTATUS, VALUECONTROL, "
        "MAXQUANTITY, MAXAMOUNT) VALUES (" +
        std::to_string(header) + "," + std::to_string(line) + ", 25, 1, 1e15, 1e15)");
  }
  return header;
}

void Remove(int32_t header) {
  // Children are deleted before their header: results, then lines, then the header.
  for (const char* table : {"CONTRACTRESULT", "CONTRACTLINE", "CONTRACTHEADER"}) {
    ExecuteStatement(std::string("DELETE FROM ") + table +
                     " WHERE CONTRACTHEADERID = " + std::to_string(header));
  }
}

// What UpdateCalledValues must send for one order, as bare statements.
std::string BareStatements(int32_t header, int32_t line) {
  const std::string h = std::to_string(header);
  const std::string where = " WHERE CONTRACTHEADERID = " + h;
  const std::string line_where = where + " AND CONTRACTLINEID = " + std::to_string(line);
  return "INSERT INTO CONTRACTRESULT (CONTRACTHEADERID, CONTRACTLINEID, PLANTCODE, RESULTTYPE, "
         "TIMESTAMP, CALLEDQUANTITY, CALLEDAMOUNT, ORDERSERIES) VALUES (" +
         h + ", " + std::to_string(line) + ", 'bench', 2, " +
         db::SqlDate(DateTime::FromParts(2026, 12, 12, 10, 0, 0)) +
         ", 1, 1, '') ON CONFLICT (CONTRACTHEADERID, CONTRACTLINEID, PLANTCODE, RESULTTYPE) DO "
         "UPDATE SET CALLEDQUANTITY = COALESCE(CONTRACTRESULT.CALLEDQUANTITY, 0) + "
         "excluded.CALLEDQUANTITY, CALLEDAMOUNT = COALESCE(CONTRACTRESULT.CALLEDAMOUNT, 0) + "
         "excluded.CALLEDAMOUNT;"
         "UPDATE CONTRACTLINE SET CALLEDQUANTITY = COALESCE(CALLEDQUANTITY, 0) + 1, "
         "CALLEDAMOUNT = COALESCE(CALLEDAMOUNT, 0) + 1" +
         line_where + ";UPDATE CONTRACTHEADER SET CALLEDAMOUNT = COALESCE(CALLEDAMOUNT, 0) + 1" +
         where;
}

// Quantity 1 and amount 1 for plant 'bench', the same increments the bare statements apply.
void Post(ObjectPtr& lines, int32_t header, int32_t line) {
  CallByName(lines, "UpdateCalledValues",
             {Variant(header), Variant(line), Variant("bench"), Variant(1.0), Variant(1.0)});
}

void OneCaller(benchmark::State& state, const DataSet* set, bool direct) {
  set->database->Select();
  const int32_t header = ActiveContract(1);
  // Opened after Select, so the direct client reaches the same database as the components.
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set->database);
  // Commits made as durable as the components' own SQLite sessions make
  // them (WAL, synchronous NORMAL): the comparison is of the statements.
  if (set->database->engine() == db::Engine::SQLite) client->Run("PRAGMA synchronous=NORMAL");
  const std::string bare = BareStatements(header, 1);
  ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
  for (auto _ : state) {
    if (direct) {
      client->Run("BEGIN");
      // Runs each semicolon-separated piece in turn between BEGIN and COMMIT; after the last
      // piece, find returns npos, min clamps it to size, start moves past the end and the loop
      // stops.
      for (size_t start = 0; start < bare.size();) {
        const size_t end = std::min(bare.find(';', start), bare.size());
        client->Run(bare.substr(start, end - start));
        start = end + 1;
      }
      client->Run("COMMIT");
    } else {
      Post(lines, header, 1);
    }
  }
  // The client is released before the benchmark's contract is removed.
  client.reset();
  Remove(header);
  // One item per posted order, so the reported rate is calls per second.
  state.SetItemsProcessed(state.iterations());
}

// kCallers threads posting at once; `spread`: a contract each, else lines
// of one contract.  Thread 0 makes and removes the contracts.
int32_t shared_header = 0;

void ManyCallers(benchmark::State& state, const DataSet* set, bool spread) {
  if (state.thread_index() == 0) {
    set->database->Select();
    shared_header = ActiveContract(spread ? 0 : kCallers);
    if (spread) {
      // Each call takes the next MAX + 1, so the spread contracts run from shared_header to
      // shared_header + 7.
      for (int i = 1; i < kCallers; ++i) ActiveContract(0);
      // The contracts are consecutive; each gets its line 1.
      for (int i = 0; i < kCallers; ++i) {
        ExecuteStatement(
            "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINESTATUS) VALUES (" +
            std::to_string(shared_header + i) + ", 1, 25)");
      }
    }
  }
  ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
  for (auto _ : state) {
    const int32_t caller = static_cast<int32_t>(state.thread_index());
    if (spread) {
      Post(lines, shared_header + caller, 1);
    } else {
      Post(lines, shared_header, 1 + caller);
    }
  }
  // Every thread closes its own pooled connections once its loop ends.
  db::ClosePooledConnections();
  if (state.thread_index() == 0) {
    // Removes the eight spread contracts, or the single shared one.
    for (int i = 0; i < (spread ? kCallers : 1); ++i) Remove(shared_header + i);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

void RegisterCalledValuesBenchmarks(const DataSet& set) {
  // Names take the form engine/lines/UpdateCalledValues/case, for example ending in
  // /UpdateCalledValues/component.
  const std::string prefix = std::string(db::EngineName(set.database->engine())) + "/" +
                             std::to_string(set.lines) + "/UpdateCalledValues/";
  // The lambdas capture this pointer, so the set must outlive the benchmark run.
  const DataSet* data = &set;
  benchmark::RegisterBenchmark((prefix + "component").c_str(), [data](auto& s) {
    OneCaller(s, data, false);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((prefix + "direct").c_str(), [data](auto& s) {
    OneCaller(s, data, true);
  })->Unit(benchmark::kMicrosecond);
  // The concurrent cases are registered for PostgreSQL only.
  if (set.database->engine() != db::Engine::PostgreSQL) return;
  for (bool spread : {false, true}) {
    // UseRealTime bases the times on the wall clock across the eight threads.
    benchmark::RegisterBenchmark((prefix + (spread ? "callers_8_spread" : "callers_8")).c_str(),
                                 [data, spread](auto& s) { ManyCallers(s, data, spread); })
        ->Unit(benchmark::kMicrosecond)
        ->Threads(kCallers)
        ->UseRealTime();
  }
}

}  // namespace talvo::bench
