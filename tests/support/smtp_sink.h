// A real SMTP server on loopback for the mail tests (smtp_sink.py, run with
// Debian's python3 and its aiosmtpd): started on a free port, stopped by
// its process id, every accepted message kept as a file the test reads.
//
// Without aiosmtpd the tests that need the server skip with the reason,
// or fail when the environment variable CI is set (a CI machine must have
// what scripts/bootstrap.sh installs).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/loopback_process.h"
#include "tests/support/scratch_folder.h"

namespace talvo::testing {

inline constexpr const char* kDebianPython = "/usr/bin/python3";

// Why the server cannot run here; empty when it can.
inline std::string SmtpSinkMissing() {
  if (!std::filesystem::exists(kDebianPython)) return "no /usr/bin/python3";
  if (std::system("/usr/bin/python3 -c 'import aiosmtpd' >/dev/null 2>&1") != 0) {
    return "python3-aiosmtpd is not installed (scripts/bootstrap.sh installs it)";
  }
  return std::string();
}

class SmtpSink {
 public:
  // `options`: further arguments of smtp_sink.py (--refuse ADDRESS, --reject-data).
  explicit SmtpSink(const std::vector<std::string>& options = {})
      : process_(Command(folder_.path().string(), options), /*quiet=*/false) {}

  bool listening() const { return process_.ready(); }
  int port() const { return process_.port(); }

  // The messages received so far, in order: the bytes and the parser's summary.
  struct Received {
    std::string raw;
    nlohmann::json summary;
  };
  std::vector<Received> Messages() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      if (entry.path().extension() == ".eml") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Received> messages;
    for (const auto& file : files) {
      std::ifstream raw(file, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
      std::filesystem::path summary_file = file;
      summary_file.replace_extension(".json");
      std::ifstream summary(summary_file);
      messages.push_back({bytes, nlohmann::json::parse(summary)});
    }
    return messages;
  }

 private:
  static std::vector<std::string> Command(const std::string& folder,
                                          const std::vector<std::string>& options) {
    std::vector<std::string> command{kDebianPython, SMTP_SINK_SCRIPT, folder, "{port}"};
    command.insert(command.end(), options.begin(), options.end());
    return command;
  }

  ScratchFolder folder_;  // before process_: the server writes into it
  LoopbackProcess process_;
};

}  // namespace talvo::testing
