// A real FTP server on loopback for the attachment tests: Debian's
// python3-pyftpdlib running tests/support/ftp_server.py on a free port,
// stopped by its process id.  When the package is missing, the test fails
// if the environment variable CI is set and is skipped otherwise.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace talvo::testing {

class FtpServer {
 public:
  static constexpr const char* kPython = "/usr/bin/python3";

  // Empty when the server can run here, else the reason it cannot.
  static std::string Unavailable() {
    if (::access(kPython, X_OK) != 0) return "Debian's /usr/bin/python3 is missing";
    if (std::system("/usr/bin/python3 -c 'import pyftpdlib' >/dev/null 2>&1") != 0) {
      return "python3-pyftpdlib is not installed (scripts/bootstrap.sh installs it)";
    }
    return "";
  }

  // Serves `home` for user/password; `start` (below the root) is where the
  // login begins when given.
  FtpServer(const std::string& home, const std::string& user, const std::string& password,
            const std::string& start = "") {
    port_ = FreePort();
    std::vector<std::string> args{kPython,
                                  TALVO_SOURCE_DIR "/tests/support/ftp_server.py",
                                  std::to_string(port_),
                                  user,
                                  password,
                                  home};
    if (!start.empty()) args.push_back(start);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Ready once it accepts a connection (a bounded wait).
    for (int attempt = 0; attempt < 500 && pid_ > 0 && !ready_; ++attempt) {
      ready_ = Accepts(port_);
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~FtpServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      for (int attempt = 0; attempt < 100; ++attempt) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  bool ready() const { return ready_; }
  int port() const { return port_; }

  // A port nobody listens on right now.
  static int FreePort() {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
  }

 private:
  static bool Accepts(int port) {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
  }

  pid_t pid_ = -1;
  int port_ = 0;
  bool ready_ = false;
};

}  // namespace talvo::testing
