#include "bench/alert_benchmarks.h"

#include <benchmark/benchmark.h>

#include "bench/direct_query.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/connection/statement_log.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql/dialect.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"

namespace talvo::bench {
namespace {

constexpr int kReceivers = 1000;
constexpr int kExpired = 100000;
constexpr int kLive = 10000;

std::string Prefix(const DataSet& set) {
  return std::string(db::EngineName(set.database->engine())) + "/" + std::to_string(set.lines);
}

// Receivers "bench0".."bench999" subscribed to alert type 12, half of them
// by mail too; written once per database.
void Subscribe() {
  ExecuteStatement("DELETE FROM ALERTSSUBSCRIPTION WHERE USERID LIKE 'bench%'");
  db::ConnectionPtr connection = GetTalvoConnection();
  std::string sql =
      "INSERT INTO ALERTSSUBSCRIPTION (USERID, ALERTTYPE, WEBALERT, MAILALERT) VALUES ";
  for (int i = 0; i < kReceivers; ++i) {
    sql += (i ? "," : "") + std::string("('bench") + std::to_string(i) + "', 12, 1, " +
           std::to_string(i % 2) + ")";
  }
  connection->Execute(sql);
  CloseConnection(connection);
}

DictionaryPtr Batch() {
  auto batch = Dictionary::Create();
  const Variant alert(SafeArray::FromList(
      {Variant(int32_t{3}), Variant(int32_t{12}), Variant("4711"), Variant("1"),
       Variant(DateTime::FromParts(2026, 1, 1, 8, 0, 0)), Variant(""), Variant("buyer"),
       Variant::Null(), Variant::Null(), Variant(int32_t{7}), Variant(int32_t{1})}));
  for (int i = 0; i < kReceivers; ++i) batch->Add(Variant("bench" + std::to_string(i)), alert);
  return batch;
}

void RaiseAlerts(benchmark::State& state, const DataSet* set, bool direct) {
  set->database->Select();
  Subscribe();
  ObjectPtr alert = GetComponent("TalvoGeneral.Alert");
  const DictionaryPtr batch = Batch();
  std::vector<std::string> statements;
  {
    db::StatementRecorder recorder;
    CallByName(alert, "RaiseAlerts", {Variant(batch)});
    for (const std::string& sql : recorder.statements()) {
      statements.push_back(db::AdaptSql(sql, set->database->engine()));
    }
  }
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set->database);
  for (auto _ : state) {
    state.PauseTiming();
    ExecuteStatement("DELETE FROM ALERT");
    state.ResumeTiming();
    if (direct) {
      for (const std::string& sql : statements) client->Run(sql);
    } else {
      CallByName(alert, "RaiseAlerts", {Variant(batch)});
    }
  }
  state.counters["statements"] = static_cast<double>(statements.size());
  state.SetItemsProcessed(state.iterations() * kReceivers);
}

// 100,000 expired alerts and 10,000 live ones, made by the engine itself.
void FillAlerts(const DataSet& set) {
  ExecuteStatement("DELETE FROM ALERT");
  const char* columns =
      "INSERT INTO ALERT (NOTIFICATIONTYPE, ALERTTYPE, DOCUMENTHEADERID, STATUS, EXPIRED, "
      "MAILSENT, RECEIVERID) ";
  db::ConnectionPtr connection = GetTalvoConnection();
  for (const auto& [count, expired] : {std::pair{kExpired, 1}, std::pair{kLive, 0}}) {
    const std::string n = std::to_string(count), e = std::to_string(expired);
    if (set.database->engine() == db::Engine::SQLite) {
      connection->ExecuteNative(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
          "WHERE i < " +
          n + ") " + columns + "SELECT 1, 12, CAST(i AS TEXT), 2, " + e +
          ", 0, 'u' || (i % 1000) FROM n");
    } else {
      connection->ExecuteNative(std::string(columns) + "SELECT 1, 12, i::text, 2, " + e +
                                ", 0, 'u' || (i % 1000) FROM generate_series(1, " + n + ") AS i");
    }
  }
  CloseConnection(connection);
}

void DeleteExpired(benchmark::State& state, const DataSet* set, bool direct) {
  set->database->Select();
  ObjectPtr alert = GetComponent("TalvoGeneral.Alert");
  const std::string sql =
      db::AdaptSql("DELETE FROM ALERT WHERE EXPIRED = 1", set->database->engine());
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set->database);
  for (auto _ : state) {
    state.PauseTiming();
    FillAlerts(*set);
    state.ResumeTiming();
    if (direct) {
      client->Run(sql);
    } else {
      CallByName(alert, "BatchDeleteExpiredAlerts");
    }
  }
  state.SetItemsProcessed(state.iterations() * kExpired);
  ExecuteStatement("DELETE FROM ALERT");
}

}  // namespace

void RegisterAlertBenchmarks(const DataSet& set) {
  const std::string prefix = Prefix(set);
  const DataSet* data = &set;
  auto add = [&](const std::string& name, auto&& body) {
    benchmark::RegisterBenchmark((prefix + "/" + name).c_str(), body)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  };
  add("RaiseAlerts/component", [data](auto& s) { RaiseAlerts(s, data, false); });
  add("RaiseAlerts/direct", [data](auto& s) { RaiseAlerts(s, data, true); });
  add("BatchDeleteExpiredAlerts/component", [data](auto& s) { DeleteExpired(s, data, false); });
  add("BatchDeleteExpiredAlerts/direct", [data](auto& s) { DeleteExpired(s, data, true); });
}

}  // namespace talvo::bench
