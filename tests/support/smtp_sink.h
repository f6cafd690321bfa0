// A real SMTP server on loopback for the mail tests (smtp_sink.py, run with
// Debian's python3 and its aiosmtpd): started on a free port, stopped by
// its process id, every accepted message kept as a file the test reads.
//
// Without aiosmtpd the tests that need the server skip with the reason,
// or fail when the environment variable CI is set (a CI machine must have
// what scripts/bootstrap.sh installs).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

extern char** environ;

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
  explicit SmtpSink(const std::vector<std::string>& options = {}) {
    port_ = FreePort();
    std::vector<std::string> args{kDebianPython, SMTP_SINK_SCRIPT, folder_.path().string(),
                                  std::to_string(port_)};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kDebianPython, nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
    if (pid_) WaitUntilListening();
  }
  ~SmtpSink() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  bool listening() const { return listening_; }
  int port() const { return port_; }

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
  static int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

  // Readiness, not timing: the server is usable once it accepts a
  // connection; a server that never does is reported as not listening.
  void WaitUntilListening() {
    for (int attempt = 0; attempt < 300 && !listening_; ++attempt) {
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port_));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      listening_ = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (!listening_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  ScratchFolder folder_;
  pid_t pid_ = 0;
  int port_ = 0;
  bool listening_ = false;
};

}  // namespace talvo::testing
