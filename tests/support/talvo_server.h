// A `talvo serve` in the background for the program tests, on a free
// loopback port (--port 0; the port is read from the "listening on" line),
// and raw loopback sockets for clients that misbehave.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <httplib.h>

#include "tests/support/scratch_folder.h"
#include "tests/support/talvo_process.h"

namespace talvo::testing {

class BackgroundServer {
 public:
  BackgroundServer(const ScratchFolder& folder, std::vector<std::string> extra = {},
                   std::vector<std::string> env = {}) {
    std::vector<std::string> args{"serve", "--port", "0", "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    process_ = std::make_unique<TalvoProcess>(args, folder.path().string(), env);
    port_ = process_->AwaitListeningPort();
  }

  int port() const { return port_; }

  // A client that gives up after a few seconds: long enough for any answer
  // of a server that is not stuck.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    return client;
  }

  Finished Stop() { return process_->Stop(SIGTERM); }
  std::string ErrorSoFar() const { return process_->ErrorSoFar(); }

 private:
  std::unique_ptr<TalvoProcess> process_;
  int port_ = 0;
};

// A TCP connection to the server from `source` (any 127.x.y.z address is
// this machine's), closed at the end.
class RawConnection {
 public:
  RawConnection(int port, const std::string& source = "127.0.0.1") {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(socket_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
      throw std::runtime_error("cannot connect from " + source);
    }
  }
  ~RawConnection() {
    if (socket_ >= 0) close(socket_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False once the server has closed the connection.
  bool Send(const std::string& text) {
    return send(socket_, text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
  }

  // What arrives within `milliseconds` or until the server closes;
  // `closed` tells which.
  std::string Receive(int milliseconds, bool* closed = nullptr) {
    std::string received;
    if (closed) *closed = false;
    pollfd fd{socket_, POLLIN, 0};
    while (poll(&fd, 1, milliseconds) > 0) {
      char buffer[4096];
      ssize_t got = recv(socket_, buffer, sizeof buffer, 0);
      if (got <= 0) {
        if (closed) *closed = true;
        break;
      }
      received.append(buffer, static_cast<size_t>(got));
    }
    return received;
  }

 private:
  int socket_ = -1;
};

}  // namespace talvo::testing
