// This thread's idle physical connections, keyed by connection text.
//
// Opening a database connection is the most expensive step of most calls;
// handles closed by CloseConnection give their session back here, rolled
// back to a clean state, and the next GetTalvoConnection on the thread
// takes it again.  Per thread, so it needs no lock (a session is used by
// one thread at a time).
#pragma once

#include "foundation/data_access/session.h"

namespace talvo::db {

// An idle session for these settings, or a newly opened one.
SessionPtr AcquireSession(const ConnectionSettings& settings);
// Takes a session back: an open transaction is rolled back; a broken
// session, or one past the pool's size, is closed.
void ReleaseSession(SessionPtr session);

}  // namespace talvo::db
