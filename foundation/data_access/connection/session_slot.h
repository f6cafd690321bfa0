// A physical connection shared by the handles that use it.
//
// A pooled handle is the slot's only owner: when it closes, the slot goes
// and its session returns to the pool.  An enlisted slot is owned by its
// transaction and shared by every handle opened in that transaction; the
// transaction's end commits or rolls back, then gives the session back and
// leaves the slot empty, so handles kept past the end fail clearly instead
// of writing outside the transaction.
#pragma once

#include <memory>

#include "foundation/components/transaction.h"
#include "foundation/data_access/connection/session_pool.h"
#include "foundation/data_access/session.h"

namespace talvo::db {

struct SessionSlot {
  explicit SessionSlot(SessionPtr s) : session(std::move(s)) {}
  ~SessionSlot() { ReleaseSession(std::move(session)); }
  SessionSlot(const SessionSlot&) = delete;
  SessionSlot& operator=(const SessionSlot&) = delete;

  SessionPtr session;  // null once given back
};

// The slot of `transaction`'s connection for these settings: enlisted on
// first use (the session begins a write transaction), the same one after.
std::shared_ptr<SessionSlot> EnlistedSlot(Transaction& transaction,
                                          const ConnectionSettings& settings);

}  // namespace talvo::db
