#include "app/http_connections.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "app/failure_report.h"

namespace talvo::app {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// The library's default socket options less SO_REUSEPORT: SO_REUSEADDR
// still lets a restarted server bind while old connections linger in
// TIME_WAIT, but not while another server listens on the port.
void ReuseAddressOnly(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

bool AddressText(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  } else {
    return false;
  }
  ip = text;
  return true;
}

template <class Query>
void SocketAddress(socket_t sock, Query query, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (query(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      !AddressText(address, ip, port)) {
    ip.clear();
    port = 0;
  }
}

// The library writes an answer's headers and its body in two sends.  With
// Nagle's algorithm on, the body waits for the client to acknowledge the
// headers, and a client that delays its acknowledgements (most do, by up
// to 40 ms) stalls every answer on a kept-alive connection.  Every answer
// is complete when its last send returns, so nothing is gained by holding
// small segments back.
void SendWithoutDelay(socket_t sock) {
  int yes = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// Clients write a request's headers and its body in two sends too, and
// with Nagle's algorithm the body waits for our acknowledgement of the
// headers, which the system delays (up to 40 ms) hoping to carry it on an
// answer.  Acknowledging at once lets the body follow.  The system falls
// back to delayed acknowledgements by itself, so this is asked again after
// every read.
void AcknowledgeAtOnce(socket_t sock) {
#ifdef TCP_QUICKACK
  int yes = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_QUICKACK, &yes, sizeof yes);
#endif
}

std::string PeerAddress(socket_t sock) {
  std::string ip;
  int port = 0;
  SocketAddress(sock, getpeername, ip, port);
  return ip;
}

// Waits up to `timeout` for `events`; false on timeout, hang-up or error.
bool WaitFor(socket_t sock, short events, milliseconds timeout) {
  pollfd fd{sock, events, 0};
  int wait = static_cast<int>(std::clamp<milliseconds::rep>(timeout.count(), 0, 1 << 30));
  int ready = 0;
  do {
    ready = poll(&fd, 1, wait);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// One connection's socket with a read buffer and a deadline per phase of
// the request: the library reads the request line a byte at a time and
// bounds only each single wait, so a client sending one byte every few
// seconds would otherwise hold a worker for ever.
// A complete header block ("...\r\n\r\n") announcing a body of at least
// one byte: the body is the stream's next write.
bool HeadersBeforeABody(std::string_view data) {
  if (data.size() < 4 || data.substr(data.size() - 4) != "\r\n\r\n") return false;
  constexpr std::string_view kLength = "\r\nContent-Length: ";
  const size_t at = data.find(kLength);
  if (at == std::string_view::npos) return false;
  const size_t digits = at + kLength.size();
  return digits < data.size() && data[digits] >= '1' && data[digits] <= '9';
}

class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(socket_t sock, const ConnectionLimits& limits) : sock_(sock), limits_(limits) {}

  void StartRequest() {
    deadline_ = SteadyClock::now() + limits_.header_timeout;
    counted_ = 0;
    body_length_ = 0;
  }

  // Called once the headers are in, before the body is read.
  void StartBody(const httplib::Request& request) {
    deadline_ = SteadyClock::now() + limits_.body_timeout;
    counted_ = 0;
    if (request.has_header("Transfer-Encoding")) {
      body_length_ = std::numeric_limits<uint64_t>::max();  // never read: refused unread
    } else {
      body_length_ = request.get_header_value<uint64_t>("Content-Length");
    }
  }

  bool BodyReadInFull() const { return counted_ >= body_length_; }
  bool HasBufferedData() const { return begin_ < end_; }

  bool is_readable() const override {
    return HasBufferedData() || WaitFor(sock_, POLLIN, ReadWait());
  }
  bool is_writable() const override { return WaitFor(sock_, POLLOUT, limits_.idle_timeout); }

  ssize_t read(char* ptr, size_t size) override {
    if (!HasBufferedData()) {
      if (!WaitFor(sock_, POLLIN, ReadWait())) return -1;
      ssize_t received = 0;
      do {
        received = recv(sock_, buffer_, sizeof buffer_, 0);
      } while (received < 0 && errno == EINTR);
      if (received <= 0) return received;
      AcknowledgeAtOnce(sock_);
      begin_ = 0;
      end_ = static_cast<size_t>(received);
    }
    size_t taken = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, taken);
    begin_ += taken;
    counted_ += taken;
    return static_cast<ssize_t>(taken);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    // The header block of an answer with a body is held back (MSG_MORE)
    // until the body follows, so that both leave in one segment and the
    // client wakes once per answer rather than once per part.
    const int flags = MSG_NOSIGNAL | (HeadersBeforeABody({ptr, size}) ? MSG_MORE : 0);
    ssize_t sent = 0;
    do {
      sent = send(sock_, ptr, size, flags);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    SocketAddress(sock_, getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    SocketAddress(sock_, getsockname, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // Each wait ends at the phase's deadline and after the idle timeout.
  milliseconds ReadWait() const {
    auto left = std::chrono::duration_cast<milliseconds>(deadline_ - SteadyClock::now());
    return std::max(milliseconds(0), std::min(left, limits_.idle_timeout));
  }

  socket_t sock_;
  const ConnectionLimits& limits_;
  SteadyClock::time_point deadline_ = SteadyClock::now();
  uint64_t counted_ = 0;      // bytes handed out since the phase started
  uint64_t body_length_ = 0;  // declared body length of the current request
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
};

// Ends a connection whose client may still be sending a body we did not
// read: closing with unread data resets the connection, which can destroy
// the answer before the client reads it.  So stop writing, then discard
// what arrives for a short while.
void CloseAfterUnreadBody(socket_t sock) {
  shutdown(sock, SHUT_WR);
  char discard[4096];
  for (int round = 0; round < 64 && WaitFor(sock, POLLIN, milliseconds(100)); ++round) {
    if (recv(sock, discard, sizeof discard, 0) <= 0) break;
  }
}

void RefuseBusy(socket_t sock, size_t per_client) {
  std::string body =
      json::Dump(FailureJson(Failure(err::kInvalidProcedureCall, "talvo serve",
                                     "Too many connections from this address (at most " +
                                         std::to_string(per_client) + " at once)")));
  std::string answer =
      "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json\r\n"
      "Connection: close\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  if (WaitFor(sock, POLLOUT, milliseconds(1000))) {
    [[maybe_unused]] ssize_t sent = send(sock, answer.data(), answer.size(), MSG_NOSIGNAL);
  }
  CloseAfterUnreadBody(sock);
}

}  // namespace

size_t DefaultWorkers() {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<size_t>(2 * kDefaultPerClient + 16, 8 * cores);
}

GuardedServer::GuardedServer(const ConnectionLimits& limits) : limits_(limits) {
  set_socket_options(ReuseAddressOnly);
  // Only for the Keep-Alive header the library writes: the loop below keeps
  // connections by these same limits.
  set_keep_alive_max_count(limits_.keep_alive_requests);
  set_keep_alive_timeout(
      std::chrono::duration_cast<std::chrono::seconds>(limits_.keep_alive_timeout).count());
  // The library owns (and deletes) the task queue this returns.
  size_t workers = limits_.workers;
  new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
}

bool GuardedServer::Admit(const std::string& client) {
  std::lock_guard<std::mutex> lock(clients_mutex_);
  size_t& open = clients_[client];
  if (open >= limits_.per_client) return false;
  ++open;
  return true;
}

void GuardedServer::Release(const std::string& client) {
  std::lock_guard<std::mutex> lock(clients_mutex_);
  if (--clients_[client] == 0) clients_.erase(client);
}

// Between requests on a kept-alive connection: looks for the next request
// for `spin_wait` first (see ConnectionLimits), then waits in short slices
// so that a stopping server does not wait out the keep-alive time.
bool GuardedServer::WaitForNextRequest(socket_t sock) const {
  const auto look_until = SteadyClock::now() + limits_.spin_wait;
  while (SteadyClock::now() < look_until) {
    if (WaitFor(sock, POLLIN, milliseconds(0))) return true;
    sched_yield();
  }
  auto until = SteadyClock::now() + limits_.keep_alive_timeout;
  while (svr_sock_ != INVALID_SOCKET && SteadyClock::now() < until) {
    if (WaitFor(sock, POLLIN, milliseconds(100))) return true;
  }
  return false;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  struct Closer {
    socket_t sock;
    ~Closer() { close(sock); }
  } closer{sock};
  const std::string client = PeerAddress(sock);
  if (!Admit(client)) {
    RefuseBusy(sock, limits_.per_client);
    return false;
  }
  struct Slot {
    GuardedServer& server;
    const std::string& client;
    ~Slot() { server.Release(client); }
  } slot{*this, client};

  SendWithoutDelay(sock);
  AcknowledgeAtOnce(sock);
  ConnectionStream stream(sock, limits_);
  for (size_t served = 0; served < limits_.keep_alive_requests; ++served) {
    if (served > 0 && !stream.HasBufferedData() && !WaitForNextRequest(sock)) break;
    bool last = served + 1 == limits_.keep_alive_requests || svr_sock_ == INVALID_SOCKET;
    bool closed = false;
    stream.StartRequest();
    bool answered = process_request(
        stream, last, closed, [&stream](httplib::Request& request) { stream.StartBody(request); });
    if (answered && !stream.BodyReadInFull()) {
      CloseAfterUnreadBody(sock);
      break;
    }
    if (!answered || closed || last) break;
  }
  shutdown(sock, SHUT_RDWR);
  return true;
}

std::string WhyCannotListen(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (int failed = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); failed != 0) {
    return std::string("cannot resolve the address: ") + gai_strerror(failed);
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, freeaddrinfo);
  int error = 0;
  for (addrinfo* entry = found; entry; entry = entry->ai_next) {
    int sock = ::socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
    if (sock < 0) {
      error = errno;
      continue;
    }
    ReuseAddressOnly(sock);
    bool bound = bind(sock, entry->ai_addr, entry->ai_addrlen) == 0;
    error = bound ? 0 : errno;
    close(sock);
    if (bound) break;
  }
  if (error == EADDRINUSE) return "port in use";
  if (error == EADDRNOTAVAIL) return "not an address of this machine";
  return error == 0 ? "the server could not take the port" : std::strerror(error);
}

}  // namespace talvo::app
