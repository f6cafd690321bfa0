// The process's physical connections: the idle ones, keyed by connection
// text, and a cap on how many are open at once.
//
// Opening a database connection is the most expensive step of most calls;
// handles closed by CloseConnection give their session back here, rolled
// back to a clean state, and the next GetTalvoConnection on any thread
// takes it again.  Every thread draws from the one pool, so idle sessions
// never hold places a busy thread needs.
//
// At most `max_connections` sessions are open (in use or idle).  A caller
// that needs its first session when all are in use waits for one to come
// back, closing an idle session of another text to make room, and fails
// with kDatabaseTimeout ("all connections in use") after the connection
// timeout.  A caller that already holds a session takes the few more one
// call needs without waiting: two callers each holding one and waiting for
// a second would otherwise wait for each other.
#pragma once

#include "foundation/data_access/session.h"

namespace talvo::db {

// An idle session for these settings, or a newly opened one.
SessionPtr AcquireSession(const ConnectionSettings& settings);
// Takes a session back: an open transaction is rolled back; a broken
// session, or one past the pool's size, is closed.
void ReleaseSession(SessionPtr session);

// Sessions open in this process, in use and idle (for tests and reports).
struct SessionCounts {
  size_t open = 0;
  size_t idle = 0;
};
SessionCounts CountSessions();

}  // namespace talvo::db
