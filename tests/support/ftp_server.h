// A real FTP server on loopback for the attachment tests: Debian's
// python3-pyftpdlib running tests/support/ftp_server.py on a free port,
// stopped by its process id.  When the package is missing, the test fails
// if the environment variable CI is set and is skipped otherwise.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/loopback_process.h"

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
            const std::string& start = "")
      : process_(Command(home, user, password, start), /*quiet=*/true) {}

  bool ready() const { return process_.ready(); }
  int port() const { return process_.port(); }

  // A port nobody listens on right now.
  static int FreePort() { return LoopbackProcess::FreePort(); }

 private:
  static std::vector<std::string> Command(const std::string& home, const std::string& user,
                                          const std::string& password, const std::string& start) {
    std::vector<std::string> command{
        kPython, TALVO_SOURCE_DIR "/tests/support/ftp_server.py", "{port}", user, password, home};
    if (!start.empty()) command.push_back(start);
    return command;
  }

  LoopbackProcess process_;
};

}  // namespace talvo::testing
