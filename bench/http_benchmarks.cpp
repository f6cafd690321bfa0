#include "bench/http_benchmarks.h"

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <httplib.h>

#include "bench/data_set.h"
#include "bench/direct_query.h"
#include "foundation/components/component_host.h"
#include "foundation/components/object_context.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"

extern char** environ;

namespace talvo::bench {
namespace {

// `talvo serve --port 0` on the data set's site, stopped with the run.
class Server {
 public:
  explicit Server(const std::string& configuration) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = TALVO_PROGRAM;
    std::vector<std::string> words{program,  "--config", configuration, "serve",
                                   "--port", "0",        "--quiet"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // "talvo serve: listening on http://127.0.0.1:PORT"
    FILE* lines = fdopen(out[0], "r");
    char line[512];
    while (pid_ > 0 && std::fgets(line, sizeof line, lines)) {
      const std::string text(line);
      const size_t at = text.find("http://127.0.0.1:");
      if (at == std::string::npos) continue;
      port_ = std::stoi(text.substr(at + 17));
      break;
    }
    fclose(lines);  // the server writes nothing more with --quiet
  }
  ~Server() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

std::string Json(const PriceQuestion& q) {
  auto text = [](const std::string& s) { return "\"" + s + "\""; };
  return "{\"progid\":\"TalvoContract.Contract\",\"method\":\"GetEffectivePrice\",\"args\":[" +
         std::to_string(q.partner) + "," + std::to_string(q.product) + "," + text(q.commodity) +
         "," + text(kAskOffice) + ",{\"$date\":" + text(kAskDate.ToIso()) + "}," + text(q.unit) +
         "," + std::to_string(kAskQuantity) + "]}";
}

VariantList Arguments(const PriceQuestion& q) {
  return {Variant(q.partner), Variant(q.product), Variant(q.commodity), Variant(kAskOffice),
          Variant(kAskDate),  Variant(q.unit),    Variant(kAskQuantity)};
}

// One server per data set, started on first use and stopped with the run.
Server* ServerFor(const DataSet* set) {
  static std::map<const DataSet*, std::unique_ptr<Server>> servers;
  auto& server = servers[set];
  if (!server) server = std::make_unique<Server>(set->database->configuration_path());
  return server.get();
}

bool Answered(benchmark::State& state, const httplib::Result& answer) {
  if (answer && answer->status == 200) return true;
  state.SkipWithError(
      answer ? ("status " + std::to_string(answer->status) + ": " + answer->body).c_str()
             : "no answer");
  return false;
}

// A keep-alive client of the data set's server; none (the benchmark
// skipped) when the server did not start.
std::unique_ptr<httplib::Client> ClientOf(benchmark::State& state, const DataSet* set) {
  Server* server = ServerFor(set);
  if (server->port() == 0) {
    state.SkipWithError("talvo serve did not start");
    return nullptr;
  }
  auto client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
  client->set_keep_alive(true);
  return client;
}

void OverHttp(benchmark::State& state, const DataSet* set) {
  std::unique_ptr<httplib::Client> client = ClientOf(state, set);
  if (!client) return;
  std::vector<std::string> bodies;
  for (const PriceQuestion& q : set->tier_questions) bodies.push_back(Json(q));
  size_t i = 0;
  for (auto _ : state) {
    if (!Answered(state, client->Post("/call", bodies[i++ % bodies.size()], "application/json"))) {
      return;
    }
  }
}

// GET /health (the server opens its connection and runs a trivial query):
// what any call over HTTP costs before it does its work.
void HealthOverHttp(benchmark::State& state, const DataSet* set) {
  std::unique_ptr<httplib::Client> client = ClientOf(state, set);
  if (!client) return;
  for (auto _ : state) {
    if (!Answered(state, client->Get("/health"))) return;
  }
}

void InProcess(benchmark::State& state, const DataSet* set) {
  set->database->Select();
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  size_t i = 0;
  for (auto _ : state) {
    TransactionScope scope;
    benchmark::DoNotOptimize(
        CallByName(query, "GetEffectivePrice",
                   Arguments(set->tier_questions[i++ % set->tier_questions.size()])));
    scope.Commit();
  }
}

// Lines written per /batch request and per bare transaction.
constexpr int kBatchLines = 100;

// A draft contract of its own for the line writers, numbered after the
// data set's headers.
int32_t DraftContract() {
  const int32_t header = NextHeaderId();
  ExecuteStatement(
      "INSERT INTO CONTRACTHEADER (CONTRACTHEADERID, TITLE, HEADERSTATUS, CURRENCYCODE) VALUES (" +
      std::to_string(header) + ", 'bench batch lines', 5, 'EUR')");
  return header;
}

// Whether the contract holds `expected` lines: a writer whose rows did not
// arrive measured nothing.
bool HoldsLines(benchmark::State& state, int32_t header, int64_t expected) {
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr count = connection->Open(
      "SELECT COUNT(*) FROM CONTRACTLINE WHERE CONTRACTHEADERID = " + std::to_string(header));
  const int64_t lines = count->Field(0).ToLong();
  CloseRecordset(count);
  CloseConnection(connection);
  if (lines == expected) return true;
  state.SkipWithError(
      ("the contract holds " + std::to_string(lines) + " lines, not " + std::to_string(expected))
          .c_str());
  return false;
}

// kBatchLines CreateContractLine calls in one /batch request: one
// transaction on the server, each line numbered and computed by the
// component.
void CreateLinesOverBatch(benchmark::State& state, const DataSet* set) {
  set->database->Select();
  std::unique_ptr<httplib::Client> client = ClientOf(state, set);
  if (!client) return;
  const int32_t header = DraftContract();
  const std::string call =
      "{\"progid\":\"TalvoContractMTS.ContractLine\",\"method\":\"CreateContractLine\","
      "\"args\":[" +
      std::to_string(header) +
      ",{\"PRODID\":1001,\"UNIT\":\"EA\",\"QUANTITY\":10,\"PRICE\":2.5,"
      "\"DISCPERC\":0,\"DISCAMOUNT\":0,\"LANDEDCOST\":0}]}";
  std::string body = "{\"calls\":[";
  for (int i = 0; i < kBatchLines; ++i) body += (i ? "," : "") + call;
  body += "]}";
  for (auto _ : state) {
    if (!Answered(state, client->Post("/batch", body, "application/json"))) return;
  }
  if (!HoldsLines(state, header, state.iterations() * kBatchLines)) return;
  state.SetItemsProcessed(state.iterations() * kBatchLines);
}

// The same rows as bare INSERTs with their numbers given, sent straight
// through the engine's client library in one transaction (each INSERT text
// parsed by the engine, as a client without a statement cache sends it).
void CreateLinesBare(benchmark::State& state, const DataSet* set) {
  set->database->Select();
  const int32_t header_id = DraftContract();
  const std::string header = std::to_string(header_id);
  std::unique_ptr<DirectQuery> client = OpenDirectQuery(*set->database);
  // As durable as the components' own SQLite sessions (WAL, synchronous
  // NORMAL): the comparison is of the statements.
  if (set->database->engine() == db::Engine::SQLite) client->Run("PRAGMA synchronous=NORMAL");
  int32_t line = 0;
  for (auto _ : state) {
    client->Run("BEGIN");
    for (int i = 0; i < kBatchLines; ++i) {
      client->Run(
          "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, PRODID, UNIT, QUANTITY, "
          "PRICE, DISCPERC, DISCAMOUNT, LANDEDCOST, LINEAMOUNT, LINESTATUS) VALUES (" +
          header + "," + std::to_string(++line) + ", 1001, 'EA', 10, 2.5, 0, 0, 0, 25, 5)");
    }
    client->Run("COMMIT");
  }
  client.reset();
  if (!HoldsLines(state, header_id, state.iterations() * kBatchLines)) return;
  state.SetItemsProcessed(state.iterations() * kBatchLines);
}

}  // namespace

void RegisterHttpBenchmarks(const DataSet& set) {
  const std::string prefix =
      std::string(db::EngineName(set.database->engine())) + "/" + std::to_string(set.lines);
  const DataSet* data = &set;
  benchmark::RegisterBenchmark((prefix + "/CallOverHttp/http").c_str(), [data](
                                                                            benchmark::State& s) {
    OverHttp(s, data);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((prefix + "/CallOverHttp/health").c_str(), [data](
                                                                              benchmark::State& s) {
    HealthOverHttp(s, data);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((prefix + "/CallOverHttp/in_process").c_str(),
                               [data](benchmark::State& s) { InProcess(s, data); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((prefix + "/CreateContractLine/batch").c_str(),
                               [data](benchmark::State& s) { CreateLinesOverBatch(s, data); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((prefix + "/CreateContractLine/bare_insert").c_str(),
                               [data](benchmark::State& s) { CreateLinesBare(s, data); })
      ->Unit(benchmark::kMillisecond);
}

}  // namespace talvo::bench
