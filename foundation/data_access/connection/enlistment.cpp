// A database connection enlisted in a host transaction: it commits or rolls
// back when the transaction's root ends, then goes back to the pool.
#include "foundation/data_access/connection/session_slot.h"

namespace talvo::db {
namespace {

class SessionEnlistment final : public Transaction::Resource {
 public:
  explicit SessionEnlistment(std::shared_ptr<SessionSlot> slot) : slot_(std::move(slot)) {}
  ~SessionEnlistment() override { GiveBack(); }  // the pool rolls back what was not ended

  void Commit() override {
    if (!slot_->session) return;
    try {
      slot_->session->Commit();
    } catch (...) {
      GiveBack();
      throw;
    }
    GiveBack();
  }

  void Rollback() override {
    if (!slot_->session) return;
    try {
      if (slot_->session->InTransaction()) slot_->session->Rollback();
    } catch (...) {
      slot_->session.reset();  // a session that cannot roll back is closed
      throw;
    }
    GiveBack();
  }

  const std::shared_ptr<SessionSlot>& slot() const { return slot_; }

 private:
  void GiveBack() { ReleaseSession(std::move(slot_->session)); }

  std::shared_ptr<SessionSlot> slot_;
};

}  // namespace

std::shared_ptr<SessionSlot> EnlistedSlot(Transaction& transaction,
                                          const ConnectionSettings& settings) {
  const std::string key = "db:" + settings.text;
  if (auto* enlisted = dynamic_cast<SessionEnlistment*>(transaction.Find(key))) {
    if (enlisted->slot()->session) return enlisted->slot();
  }
  auto slot = std::make_shared<SessionSlot>(AcquireSession(settings));
  slot->session->BeginReadFirst();
  transaction.Enlist(key, std::make_unique<SessionEnlistment>(slot));
  return slot;
}

}  // namespace talvo::db
