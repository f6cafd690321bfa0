#include "foundation/data_access/connection/session_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "foundation/data_access/connection_text.h"
#include "foundation/data_access/database_error.h"

namespace talvo::db {
namespace {

// Idle sessions kept per connection text: enough for the calls that run at
// once to find one, few enough not to hoard server connections.
constexpr size_t kMaxIdlePerText = 16;

// Set once the pool is gone at exit: a session closed that late is not
// counted back.
std::atomic<bool> pool_destroyed{false};

// Sessions this thread holds (taken and not given back): a thread holding
// one never waits for another.
thread_local int held_by_this_thread = 0;

class Pool {
 public:
  ~Pool() { pool_destroyed = true; }

  // Invariant: open_ counts every counted session alive, idle ones
  // included; idle_count_ the sessions in idle_.
  std::mutex mutex;
  std::condition_variable returned;
  std::map<std::string, std::vector<SessionPtr>> idle;
  size_t open = 0;
  size_t idle_count = 0;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

// Written at start-up by RegisterBackend, read by every OpenSession.
std::atomic<SessionOpener> openers[2];

std::atomic<SessionOpener>& OpenerOf(Engine engine) {
  return openers[engine == Engine::SQLite ? 0 : 1];
}

SessionPtr TakeIdle(Pool& pool, const std::string& text) {
  auto found = pool.idle.find(text);
  if (found == pool.idle.end() || found->second.empty()) return nullptr;
  SessionPtr session = std::move(found->second.back());
  found->second.pop_back();
  --pool.idle_count;
  return session;
}

// Any idle session, of whatever text: closed to make room.
SessionPtr TakeAnyIdle(Pool& pool) {
  for (auto& [text, sessions] : pool.idle) {
    if (sessions.empty()) continue;
    SessionPtr session = std::move(sessions.back());
    sessions.pop_back();
    --pool.idle_count;
    return session;
  }
  return nullptr;
}

[[noreturn]] void RaiseAllInUse(const ConnectionSettings& settings, int32_t waited) {
  throw Failure(kDatabaseTimeout, DatabaseSource(EngineOf(settings.text)),
                "All " + std::to_string(settings.max_connections) +
                    " database connections of this process are in use (waited " +
                    std::to_string(waited) +
                    " seconds; the site's CONNECTIONS key LedraConnection_MaxConnections sets how "
                    "many)");
}

// What a caller finds in the pool.
struct Found {
  SessionPtr idle;      // a session of its text, ready for use
  bool place = false;   // room to open a new one (already counted)
  SessionPtr to_close;  // an idle session of another text, to close for room
};

// Looks once, under the lock, and waits for a session to come back while
// there is nothing to take; fails once the wait is over.
Found Look(const ConnectionSettings& settings) {
  Pool& pool = ThePool();
  const int32_t wait_seconds = settings.connection_timeout > 0 ? settings.connection_timeout : 15;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  const size_t cap = static_cast<size_t>(std::max(settings.max_connections, int32_t{1}));
  std::unique_lock<std::mutex> lock(pool.mutex);
  for (;;) {
    Found found;
    found.idle = TakeIdle(pool, settings.text);
    if (found.idle) return found;
    if (pool.open < cap || held_by_this_thread > 0) {
      ++pool.open;
      found.place = true;
      return found;
    }
    found.to_close = TakeAnyIdle(pool);
    if (found.to_close) return found;
    if (pool.returned.wait_until(lock, deadline) == std::cv_status::timeout) {
      lock.unlock();
      RaiseAllInUse(settings, wait_seconds);
    }
  }
}

// Gives back a place counted for a session that was never opened.
void ForgetPlace() {
  {
    std::lock_guard<std::mutex> lock(ThePool().mutex);
    --ThePool().open;
  }
  ThePool().returned.notify_one();
}

}  // namespace

Session::~Session() {
  if (!counted_ || pool_destroyed) return;
  Pool& pool = ThePool();
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    --pool.open;
  }
  pool.returned.notify_one();
}

SessionPtr OpenSession(const ConnectionSettings& settings) {
  ConnectionTarget target = ParseConnectionText(settings.text);
  SessionOpener opener = OpenerOf(target.engine).load();
  if (!opener) {
    throw Failure(kDatabaseCannotConnect, DatabaseSource(target.engine),
                  std::string("This program was built without the ") + EngineName(target.engine) +
                      " backend");
  }
  return opener(settings, target.target);
}

void RegisterBackend(Engine engine, SessionOpener opener) {
  OpenerOf(engine).store(opener);
}

SessionPtr AcquireSession(const ConnectionSettings& settings) {
  if (pool_destroyed) return OpenSession(settings);  // the process is ending
  for (;;) {
    Found found = Look(settings);
    // Closed outside the lock: a closing session counts its place back.
    if (found.to_close) continue;
    SessionPtr session = std::move(found.idle);
    if (found.place) {
      try {
        session = OpenSession(settings);
      } catch (...) {
        ForgetPlace();
        throw;
      }
      session->set_counted();
    } else if (!session->Usable()) {
      continue;  // closed on leaving this scope, which gives its place back
    } else {
      session->SetCommandTimeout(settings.command_timeout);
    }
    ++held_by_this_thread;
    return session;
  }
}

void ReleaseSession(SessionPtr session) {
  if (!session) return;
  if (held_by_this_thread > 0) --held_by_this_thread;
  if (pool_destroyed) return;
  try {
    if (session->InTransaction()) session->Rollback();
  } catch (...) {
    return;  // a session that cannot roll back is not reused
  }
  if (!session->Usable()) return;
  Pool& pool = ThePool();
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    auto& idle = pool.idle[session->key()];
    if (idle.size() < kMaxIdlePerText) {
      idle.push_back(std::move(session));
      ++pool.idle_count;
    }
  }
  // A session the pool has no room for closes here, outside the lock.
  session.reset();
  pool.returned.notify_one();
}

void ClosePooledConnections() {
  if (pool_destroyed) return;
  std::map<std::string, std::vector<SessionPtr>> closing;
  {
    std::lock_guard<std::mutex> lock(ThePool().mutex);
    closing.swap(ThePool().idle);
    ThePool().idle_count = 0;
  }
  // Closed outside the lock, on leaving: each counts its place back.
}

SessionCounts CountSessions() {
  std::lock_guard<std::mutex> lock(ThePool().mutex);
  return {ThePool().open, ThePool().idle_count};
}

}  // namespace talvo::db
