// A server process of the tests on a free loopback port: the one way the
// SMTP and FTP fixtures start and stop their servers.
//
// A port found free can be taken by someone else before the child binds it
// (other tests run in parallel and open connections of their own), so the
// child counts as started only while it is alive and accepts connections;
// a child that exits first is started again on another port.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace talvo::testing {

class LoopbackProcess {
 public:
  // `command` with every "{port}" replaced by the port; `quiet` sends the
  // child's output to /dev/null.
  LoopbackProcess(const std::vector<std::string>& command, bool quiet) {
    for (int start = 0; start < 5 && !ready_; ++start) {
      port_ = FreePort();
      Spawn(command, quiet);
      WaitUntilReady();
      if (!ready_) Stop();
    }
  }
  ~LoopbackProcess() { Stop(); }
  LoopbackProcess(const LoopbackProcess&) = delete;
  LoopbackProcess& operator=(const LoopbackProcess&) = delete;

  bool ready() const { return ready_; }
  int port() const { return port_; }

  // A port nobody listens on right now.
  static int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

  static bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }

 private:
  void Spawn(const std::vector<std::string>& command, bool quiet) {
    std::vector<std::string> args;
    for (std::string arg : command) {
      for (size_t at = arg.find("{port}"); at != std::string::npos; at = arg.find("{port}")) {
        arg.replace(at, 6, std::to_string(port_));
      }
      args.push_back(std::move(arg));
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  // Alive and accepting, within about ten seconds.
  void WaitUntilReady() {
    for (int attempt = 0; attempt < 500 && pid_ > 0; ++attempt) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;  // exited: the port was not ours
        return;
      }
      if (Accepts(port_)) {
        ready_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int port_ = 0;
  bool ready_ = false;
};

}  // namespace talvo::testing
