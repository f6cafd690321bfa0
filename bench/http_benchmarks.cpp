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

#include "foundation/components/component_host.h"
#include "foundation/components/object_context.h"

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

void OverHttp(benchmark::State& state, const DataSet* set) {
  static std::map<const DataSet*, std::unique_ptr<Server>> servers;
  auto& server = servers[set];
  if (!server) server = std::make_unique<Server>(set->database->configuration_path());
  if (server->port() == 0) {
    state.SkipWithError("talvo serve did not start");
    return;
  }
  httplib::Client client("127.0.0.1", server->port());
  client.set_keep_alive(true);
  std::vector<std::string> bodies;
  for (const PriceQuestion& q : set->tier_questions) bodies.push_back(Json(q));
  size_t i = 0;
  for (auto _ : state) {
    auto answer = client.Post("/call", bodies[i++ % bodies.size()], "application/json");
    if (!answer || answer->status != 200) {
      state.SkipWithError(
          answer ? ("status " + std::to_string(answer->status) + ": " + answer->body).c_str()
                 : "no answer");
      return;
    }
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

}  // namespace

void RegisterHttpBenchmarks(const DataSet& set) {
  const std::string prefix =
      std::string(db::EngineName(set.database->engine())) + "/" + std::to_string(set.lines);
  const DataSet* data = &set;
  benchmark::RegisterBenchmark((prefix + "/CallOverHttp/http").c_str(), [data](
                                                                            benchmark::State& s) {
    OverHttp(s, data);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((prefix + "/CallOverHttp/in_process").c_str(),
                               [data](benchmark::State& s) { InProcess(s, data); })
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace talvo::bench
