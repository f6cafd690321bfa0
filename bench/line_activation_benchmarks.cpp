/*
 * Benchmarks bulk activation of a contract's lines, timing either the component's
 * ActivateContractLines call or one bare UPDATE of the same lines.
 * RegisterLineActivationBenchmarks registers three cases, and each runs Activate. Activate builds
 * a fresh contract through ContractWithLines. Before each timed step it puts every line back to
 * status 20 with the timer paused, then times the activation alone. The contract and its lines are
 * deleted after the loop.
 */
#include "bench/line_activation_benchmarks.h"

#include <benchmark/benchmark.h>

#include <string>

#include "bench/direct_query.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"

namespace talvo::bench {
namespace {

// A partner of the data set (its active lines are what the check reads).
constexpr int32_t kPartner = 1;
// Products far above the data set's, so no candidate overlaps.
constexpr int32_t kFirstProduct = 50000000;

// A contract of kPartner with `count` Approved lines, a product each, the
// odd ones with an expiry date; returns its identifier.
int32_t ContractWithLines(int32_t count, int32_t product_base) {
  const int32_t header = NextHeaderId();
  ExecuteStatement(
      "INSERT INTO CONTRACTHEADER (CONTRACTHEADERID, TITLE, HEADERSTATUS, BUSINESSPARTNERID, "
      "BUYERID) VALUES (" +
      std::to_string(header) + ", 'bench activation', 25, " + std::to_string(kPartner) +
      ", 'benchbuyer')");
  const std::string start = db::SqlDate(DateTime::FromParts(2026, 1, 1));
  const std::string end = db::SqlDate(DateTime::FromParts(2026, 12, 31));
  std::string sql;
  // Rows are gathered into multi-row INSERTs of at most 500 rows. For count 1000 that is two
  // statements and for 10000 it is twenty. The last batch is also sent at line == count, so for
  // 1200 lines the batches hold 500, 500 and 200 rows.
  for (int32_t line = 1; line <= count; ++line) {
    if (sql.empty()) {
      sql =
          "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINESTATUS, "
          "EFFECTIVEDATE, EXPIRYDATE, SHIPFMADDR, PRODID, COMMCODE, ADMINOFFICE) VALUES ";
    } else {
      sql += ",";
    }
    // Line ids run from 1 to count, and products from product_base + 1 to product_base + count.
    // Odd lines get the year-end expiry and even lines get NULL.
    sql += "(" + std::to_string(header) + "," + std::to_string(line) + ",20," + start + "," +
           (line % 2 ? end : std::string("NULL")) + ",1," + std::to_string(product_base + line) +
           ",'BENCH','OFF1')";
    if (line % 500 == 0 || line == count) {
      ExecuteStatement(sql);
      // Clearing the text makes the next pass start a new INSERT with its column list.
      sql.clear();
    }
  }
  return header;
}

// Builds a zero-based array holding ids 1..count, the same line ids ContractWithLines wrote. Its
// bounds 0..count-1 need count of at least 1.
Variant AllLines(int32_t count) {
  SafeArray ids(0, count - 1);
  for (int32_t i = 0; i < count; ++i) ids.At(i) = Variant(i + 1);
  return Variant(std::move(ids));
}

// Resets every line of the header to status 20, the status ContractWithLines writes, so each
// iteration activates the same lines again.
std::string Approve(int32_t header) {
  return "UPDATE CONTRACTLINE SET LINESTATUS = 20 WHERE CONTRACTHEADERID = " +
         std::to_string(header);
}

void Activate(benchmark::State& state, const DataSet* set, int32_t count, bool direct) {
  set->database->Select();
  // The product ranges differ by case. component_1000 uses base 50020000, direct_10000 uses
  // 50100000 and component_10000 uses 50200000, so the three cases never share a product.
  const int32_t header = ContractWithLines(count, kFirstProduct + (direct ? 1 : 2) * count * 10);
  const Variant ids = AllLines(count);
  std::string list;
  // Builds the text "1,2,...,count", the same ids that `ids` carries to the component.
  for (int32_t i = 1; i <= count; ++i) list += (i > 1 ? "," : "") + std::to_string(i);
  const std::string bare =
      "UPDATE CONTRACTLINE SET LINESTATUS = 25 WHERE CONTRACTHEADERID = " + std::to_string(header) +
      " AND LINESTATUS <> 25 AND CONTRACTLINEID IN (" + list + ")";
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set->database);
  ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
  // Only the activation is timed; the reset back to status 20 runs while the timer is paused.
  for (auto _ : state) {
    state.PauseTiming();
    ExecuteStatement(Approve(header));
    state.ResumeTiming();
    if (direct) {
      client->Run(bare);
    } else {
      // The third argument comes back holding the refusals. An object there means at least one
      // line was refused, and the case is marked failed.
      VariantList args{Variant(header), ids, Variant()};
      lines->Invoke("ActivateContractLines", args);
      if (args[2].IsObject()) state.SkipWithError("a line was refused");
    }
  }
  // The direct client is closed before the cleanup statements run.
  client.reset();
  ExecuteStatement("DELETE FROM CONTRACTLINE WHERE CONTRACTHEADERID = " + std::to_string(header));
  ExecuteStatement("DELETE FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " + std::to_string(header));
  // Items are iterations × count, so the reported rate is lines per second.
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

// Names take the form "<engine>/<lines>/ActivateContractLines/<case>". Each case runs exactly 5
// iterations and reports in milliseconds.
void RegisterLineActivationBenchmarks(const DataSet& set) {
  const std::string prefix = std::string(db::EngineName(set.database->engine())) + "/" +
                             std::to_string(set.lines) + "/ActivateContractLines/";
  const DataSet* data = &set;
  auto add = [&](const std::string& name, auto&& body) {
    benchmark::RegisterBenchmark((prefix + name).c_str(), body)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  };
  add("component_1000", [data](auto& s) { Activate(s, data, 1000, false); });
  add("component_10000", [data](auto& s) { Activate(s, data, 10000, false); });
  add("direct_10000", [data](auto& s) { Activate(s, data, 10000, true); });
}

}  // namespace talvo::bench
