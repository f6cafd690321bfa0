// A `talvo serve` on a free loopback port for the program tests: started
// with --port 0 (the port is read from its "listening on" line) and stopped
// with SIGTERM when the object goes.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <httplib.h>

#include "tests/scratch_folder.h"
#include "tests/talvo_process.h"

namespace talvo::testing {

class TalvoServer {
 public:
  explicit TalvoServer(const ScratchFolder& folder, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"serve", "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    process_ = std::make_unique<TalvoProcess>(args, folder.path().string());
    const std::string marker = "listening on http://127.0.0.1:";
    if (!process_->AwaitError(marker)) {
      throw std::runtime_error("the server did not start: " + process_->ErrorSoFar());
    }
    const std::string err = process_->ErrorSoFar();
    port_ = std::stoi(err.substr(err.find(marker) + marker.size()));
  }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    return client;
  }

  Finished Stop() { return process_->Stop(SIGTERM); }
  std::string ErrorSoFar() const { return process_->ErrorSoFar(); }

 private:
  std::unique_ptr<TalvoProcess> process_;
  int port_ = 0;
};

}  // namespace talvo::testing
