// An ERP endpoint on loopback for the exchange tests (erp_server.py, run
// with Debian's python3): started on a free port, stopped by its process
// id, every request it received kept as a file the test reads.
//
// Without /usr/bin/python3 the tests that need the server skip with the
// reason, or fail when the environment variable CI is set.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/loopback_process.h"
#include "tests/support/scratch_folder.h"

namespace talvo::testing {

// Why the server cannot run here; empty when it can.
inline std::string ErpServerMissing() {
  if (!std::filesystem::exists("/usr/bin/python3")) return "no /usr/bin/python3";
  return std::string();
}

class ErpServer {
 public:
  // `options`: further arguments of erp_server.py (--mode MODE, --token
  // TOKEN, --tls CERT KEY).
  explicit ErpServer(const std::vector<std::string>& options = {})
      : tls_(std::find(options.begin(), options.end(), "--tls") != options.end()),
        process_(Command(folder_.path().string(), options), /*quiet=*/false) {}

  bool listening() const { return process_.ready(); }
  int port() const { return process_.port(); }
  std::string url() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) +
           "/exchange";
  }

  // The request bodies received so far, in order.
  std::vector<nlohmann::json> Requests() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      if (entry.path().extension() == ".json" &&
          entry.path().filename().string().rfind("request-", 0) == 0) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    std::vector<nlohmann::json> requests;
    for (const auto& file : files) requests.push_back(nlohmann::json::parse(std::ifstream(file)));
    return requests;
  }

  // The figures the server answers Fetch with: "DOCUMENT/ITEM" ->
  // [calledAmount, calledQuantity, invoicedAmount, invoicedQuantity].
  void SetActivity(const nlohmann::json& figures) const {
    folder_.Write("activity.json", figures.dump());
  }

 private:
  static std::vector<std::string> Command(const std::string& folder,
                                          const std::vector<std::string>& options) {
    std::vector<std::string> command{"/usr/bin/python3", ERP_SERVER_SCRIPT, folder, "{port}"};
    command.insert(command.end(), options.begin(), options.end());
    return command;
  }

  ScratchFolder folder_;  // before process_: the server writes into it
  bool tls_;
  LoopbackProcess process_;
};

}  // namespace talvo::testing
