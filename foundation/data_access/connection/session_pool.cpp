#include "foundation/data_access/connection/session_pool.h"

#include <atomic>
#include <map>
#include <vector>

#include "foundation/data_access/connection_text.h"
#include "foundation/data_access/database_error.h"

namespace talvo::db {
namespace {

// Idle sessions kept per connection text: enough for the connections one
// call has open at once, few enough not to hoard server connections.
constexpr size_t kMaxIdlePerText = 4;

// Trivially destructible, so still readable after the pool is gone at
// thread exit: a session handed back that late is closed, not pooled.
thread_local bool pool_destroyed = false;

struct Pool {
  ~Pool() { pool_destroyed = true; }
  std::map<std::string, std::vector<SessionPtr>> idle;
};

// Written at start-up by RegisterBackend, read by every OpenSession.
std::atomic<SessionOpener> openers[2];

std::atomic<SessionOpener>& OpenerOf(Engine engine) {
  return openers[engine == Engine::SQLite ? 0 : 1];
}

Pool& ThisThreadPool() {
  thread_local Pool pool;
  return pool;
}

}  // namespace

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
  if (pool_destroyed) return OpenSession(settings);  // the thread is ending
  auto& idle = ThisThreadPool().idle[settings.text];
  while (!idle.empty()) {
    SessionPtr session = std::move(idle.back());
    idle.pop_back();
    if (session->Usable()) {
      session->SetCommandTimeout(settings.command_timeout);
      return session;
    }
  }
  return OpenSession(settings);
}

void ReleaseSession(SessionPtr session) {
  if (!session || pool_destroyed) return;
  try {
    if (session->InTransaction()) session->Rollback();
  } catch (...) {
    return;  // a session that cannot roll back is not reused
  }
  if (!session->Usable()) return;
  auto& idle = ThisThreadPool().idle[session->key()];
  if (idle.size() < kMaxIdlePerText) idle.push_back(std::move(session));
}

void ClosePooledConnections() {
  if (!pool_destroyed) ThisThreadPool().idle.clear();
}

}  // namespace talvo::db
