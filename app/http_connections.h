// How `talvo serve` takes connections: the HTTP library's server with its
// connection handling replaced, so that slow or greedy clients cannot shut
// the others out.
//
//  - The listening socket is bound without SO_REUSEPORT (which the library
//    sets by default), so a second server on a busy port fails to start
//    instead of silently taking a share of the requests.
//  - A request's line and headers must arrive within `header_timeout`, and
//    its body within `body_timeout`, however the client spaces its bytes;
//    each wait for data is also bounded by `idle_timeout`.
//  - One client address holds at most `per_client` connections at once;
//    more are answered 429 and closed, leaving the workers to the others.
//  - A connection whose request body was not read in full (refused before
//    reading) is closed after the answer: the rest of that body must not be
//    taken for the next request.
//  - /call and /batch bodies must be declared JSON (browser_rules.h); the
//    check runs before the library would parse a form body.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include <httplib.h>

namespace talvo::app {

// Workers for a machine: a connection holds its worker while it is kept
// alive, so there are several per core (they mostly wait on clients and the
// database), and never fewer than enough for two clients at their limit.
inline constexpr size_t kDefaultPerClient = 24;
size_t DefaultWorkers();

struct ConnectionLimits {
  std::chrono::milliseconds header_timeout{10000};
  std::chrono::milliseconds body_timeout{60000};
  std::chrono::milliseconds idle_timeout{5000};
  std::chrono::milliseconds keep_alive_timeout{5000};
  // A kept-alive connection serves many requests: a client that pays the
  // connection set-up once per few requests loses most of its time there.
  size_t keep_alive_requests = 100000;
  size_t per_client = kDefaultPerClient;
  size_t workers = DefaultWorkers();
  // After an answer, how long a worker keeps looking for the connection's
  // next request before it sleeps.  A page sends its calls one after the
  // other, and waking a sleeping thread costs tens of microseconds on a
  // virtual machine (an interrupt through the host), as much as a price
  // lookup; looking yields the processor to any other ready thread, so a
  // busy server loses little to it.  0 sleeps at once.
  std::chrono::microseconds spin_wait{50};
};

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(const ConnectionLimits& limits);

 private:
  bool process_and_close_socket(socket_t sock) override;
  bool WaitForNextRequest(socket_t sock) const;
  bool Admit(const std::string& client);
  void Release(const std::string& client);

  ConnectionLimits limits_;
  std::mutex clients_mutex_;
  std::map<std::string, size_t> clients_;  // open connections by client address
};

// Why a port could not be bound, found by trying it again: "port in use",
// "not an address of this machine", or the system's reason.
std::string WhyCannotListen(const std::string& host, int port);

}  // namespace talvo::app
