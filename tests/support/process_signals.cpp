// The HTTP tests write to sockets the server may already have closed (a
// refused body); that must fail the write, not end the test process.
#include <csignal>

namespace {
const bool kIgnoreBrokenPipes = [] {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}();
}  // namespace
