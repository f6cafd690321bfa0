// talvo serve: the HTTP/JSON endpoint (see http_service.h), on loopback
// unless an access token is configured.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include <httplib.h>
#include <CLI/CLI.hpp>

#include "app/commands.h"
#include "app/failure_report.h"
#include "app/global_options.h"
#include "app/http_connections.h"
#include "app/http_service.h"
#include "foundation/framework/configuration.h"

namespace talvo::app {
namespace {

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8470;
  std::string token;
  size_t max_body = 1024 * 1024;
  double header_timeout = 10;  // seconds
  size_t per_client = ConnectionLimits{}.per_client;
  int64_t spin_wait = ConnectionLimits{}.spin_wait.count();  // microseconds
  bool quiet = false;
};

ConnectionLimits LimitsFor(const ServeOptions& options) {
  ConnectionLimits limits;
  limits.header_timeout =
      std::chrono::milliseconds(static_cast<int64_t>(options.header_timeout * 1000));
  limits.per_client = options.per_client;
  limits.spin_wait = std::chrono::microseconds(options.spin_wait);
  return limits;
}

// SIGINT and SIGTERM are blocked in every thread and taken by one waiting
// thread, which stops the server: no work happens in a signal handler.
class SignalStop {
 public:
  explicit SignalStop(httplib::Server& server) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);  // inherited by the server's threads
    waiter_ = std::thread([this, &server] {
      int received = 0;
      sigwait(&signals_, &received);
      if (!done_) std::cerr << "talvo serve: stopping" << std::endl;
      server.stop();
    });
  }
  ~SignalStop() {
    done_ = true;
    pthread_kill(waiter_.native_handle(), SIGTERM);  // wakes the waiter when no signal came
    waiter_.join();
  }

 private:
  sigset_t signals_;
  std::atomic<bool> done_{false};
  std::thread waiter_;
};

int RunServe(const GlobalOptions& globals, const ServeOptions& options) {
  ServiceSettings settings;
  try {
    ApplyGlobalOptions(globals);
    settings.tokens = AccessTokens::ForSite(options.token);
    settings.browser = BrowserRules::ForSite(options.host);
  } catch (...) {
    std::cerr << "talvo serve: " << LaidOutFailure(CurrentFailure());
    return kExitUsage;
  }
  if (!IsLoopbackHost(options.host) && settings.tokens.empty()) {
    std::cerr << "talvo serve: refusing to listen on " << options.host
              << ", which is not a loopback address, without an access token (give --token, "
                 "TALVO_SERVE_TOKEN or the key Token of section SERVE in the configuration)\n";
    return kExitUsage;
  }
  settings.max_body = options.max_body;
  settings.log_requests = !options.quiet;
  signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the server

  GuardedServer server(LimitsFor(options));
  InstallRoutes(server, settings);
  SignalStop stop(server);
  int port = options.port == 0
                 ? server.bind_to_any_port(options.host)
                 : (server.bind_to_port(options.host, options.port) ? options.port : -1);
  if (port < 0) {
    std::string why = WhyCannotListen(options.host, options.port);
    std::cerr << "talvo serve: cannot listen on " << options.host << " port " << options.port
              << ": " << why
              << (why == "port in use"
                      ? " (another server, perhaps one scripts/run.sh started: stop it, or "
                        "choose another --port)"
                      : "")
              << "\n";
    return kExitFailure;
  }
  if (!std::filesystem::exists(framework::ConfigurationPath())) {
    std::cerr << "talvo serve: no configuration file " << framework::ConfigurationPath()
              << " (run 'talvo init'); components that need the database will fail\n";
  }
  std::cerr << "talvo serve: listening on http://" << options.host << ":" << port
            << (settings.tokens.empty() ? "" : " (access token required)") << std::endl;
  server.listen_after_bind();
  std::cerr << "talvo serve: stopped" << std::endl;
  return kExitOk;
}

}  // namespace

void AddServeCommand(CLI::App& app, const GlobalOptions& globals, int& exit_code) {
  auto options = std::make_shared<ServeOptions>();
  CLI::App* serve = app.add_subcommand(
      "serve",
      "Serve component calls over HTTP/JSON: GET /health, POST /call {\"progid\",\"method\","
      "\"args\"}, POST /batch {\"calls\":[...]} (one transaction; commits only when every call "
      "succeeds). Listens on loopback unless an access token is configured; with a token every "
      "request needs \"Authorization: Bearer <token>\". Stops on SIGINT/SIGTERM.");
  serve->add_option("--host", options->host, "Address to listen on")->capture_default_str();
  serve->add_option("--port", options->port, "Port (0: any free port, printed at start)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  serve->add_option("--token", options->token,
                    "Access token; visible in the process list, so prefer $TALVO_SERVE_TOKEN "
                    "or SERVE/Token in the configuration. Required for a non-loopback --host");
  serve->add_option("--max-body", options->max_body, "Largest request body in bytes")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{1} << 30));
  serve
      ->add_option("--header-timeout", options->header_timeout,
                   "Seconds a client has to send a request's line and headers")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 3600.0));
  serve
      ->add_option("--max-client-connections", options->per_client,
                   "Connections one client address may hold open at once")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{1000}));
  serve
      ->add_option("--spin-wait", options->spin_wait,
                   "Microseconds a worker looks for a kept-alive connection's next request "
                   "before it sleeps (0: sleep at once); saves a thread wake-up per call to "
                   "clients that send their calls one after the other")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{0}, int64_t{10000}));
  serve->add_flag("--quiet", options->quiet, "Do not log each request on standard error");
  serve->callback([&globals, &exit_code, options] { exit_code = RunServe(globals, *options); });
}

}  // namespace talvo::app
