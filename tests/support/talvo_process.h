// Runs the real talvo program for the program tests: as a command that
// finishes, or as a server in the background.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace talvo::testing {

struct Finished {
  int exit_code = -1;
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A talvo process with standard output and error going to files in
// `folder`, started in `folder` with the configuration variables of the
// test's own environment removed (so a developer's TALVO_CONFIG cannot leak
// in) and the "NAME=value" entries of `extra_env` added.
class TalvoProcess {
 public:
  TalvoProcess(const std::vector<std::string>& args, const std::string& folder,
               const std::vector<std::string>& extra_env = {})
      : out_(folder + "/stdout-" + std::to_string(++Serial())),
        err_(folder + "/stderr-" + std::to_string(Serial())) {
    std::vector<std::string> argv_text{TALVO_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text;
    for (char** entry = environ; *entry; ++entry) {
      std::string text(*entry);
      if (text.rfind("TALVO_CONFIG=", 0) == 0 || text.rfind("TALVO_SERVE_TOKEN=", 0) == 0) continue;
      env_text.push_back(text);
    }
    env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    int failed = posix_spawn(&pid_, TALVO_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + std::string(TALVO_BINARY));
  }
  ~TalvoProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  TalvoProcess(const TalvoProcess&) = delete;
  TalvoProcess& operator=(const TalvoProcess&) = delete;

  Finished Wait() {
    if (pid_ > 0) {
      waitpid(pid_, &status_, 0);
      pid_ = -1;
    }
    Finished finished;
    finished.exit_code = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    finished.out = ReadWholeFile(out_);
    finished.err = ReadWholeFile(err_);
    return finished;
  }

  Finished Stop(int signal_number = SIGTERM) {
    if (pid_ > 0) kill(pid_, signal_number);
    return Wait();
  }

  // Standard error so far.
  std::string ErrorSoFar() const { return ReadWholeFile(err_); }

  // Waits (a bounded number of short sleeps) until standard error contains
  // `text` or the process has ended.  False when it never appeared.
  // The port of a `talvo serve --port 0` once its whole "listening on"
  // line has arrived (its digits may come in a later read than its start);
  // fails with what the server said when it did not start.
  int AwaitListeningPort() {
    const std::string marker = "listening on http://127.0.0.1:";
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const std::string err = ErrorSoFar();
      const size_t at = err.find(marker);
      if (at != std::string::npos && err.find('\n', at) != std::string::npos) {
        return std::stoi(err.substr(at + marker.size()));
      }
      if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
      if (pid_ <= 0 && at == std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the server did not start: " + ErrorSoFar());
  }

  bool AwaitError(const std::string& text) {
    for (int attempt = 0; attempt < 1000 && pid_ > 0; ++attempt) {
      if (ErrorSoFar().find(text) != std::string::npos) return true;
      if (waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;  // ended: one last look below
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ErrorSoFar().find(text) != std::string::npos;
  }

 private:
  static int& Serial() {
    static int serial = 0;
    return serial;
  }
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  int status_ = 0;  // wait status once the process has been reaped
};

inline Finished RunTalvo(const std::vector<std::string>& args, const std::string& folder) {
  return TalvoProcess(args, folder).Wait();
}

}  // namespace talvo::testing
