// Object contexts: what the host knows about each component instance and the
// call it is serving.
//
// Every component created through the host gets a context holding its
// transaction attribute, the transaction it runs in and its vote.  While one
// of its methods runs, its context is this thread's current context, so
// that votes, component creation and database connections made anywhere in
// that call act on the right transaction.
//
// Transaction rules (as a transactional component host applies them):
//   requires       joins the creator's transaction, or starts its own for
//                  each call when there is none (it is then the root);
//   supports       joins the creator's transaction when there is one;
//   not supported  never runs in a transaction;
//   not transactional (plain components) live in their creator's
//                  transaction, like unconfigured classes.
// Within one call the object's last vote counts; when the call ends an
// abort vote dooms the transaction.  The root's call ends the transaction:
// commit unless doomed or the call failed, else roll back.
#pragma once

#include <memory>

#include "foundation/components/transaction.h"

namespace talvo {

enum class TransactionAttribute { NotTransactional, Requires, Supports, NotSupported };

const char* TransactionAttributeName(TransactionAttribute attribute);

class ObjectContext {
 public:
  enum class Vote { None, Complete, Abort };

  // The context of an object created by an object running in `creator`
  // (null when created directly, outside any context).
  static std::shared_ptr<ObjectContext> ForNewObject(TransactionAttribute attribute,
                                                     const ObjectContext* creator);
  // The root context of a caller-opened transaction scope.
  static std::shared_ptr<ObjectContext> ForScope();

  TransactionAttribute attribute() const { return attribute_; }
  Transaction* transaction() const { return transaction_.get(); }
  const std::shared_ptr<Transaction>& shared_transaction() const { return transaction_; }
  bool is_root() const { return root_; }
  Vote vote() const { return vote_; }

  void SetComplete() { vote_ = Vote::Complete; }
  void SetAbort() { vote_ = Vote::Abort; }

 private:
  friend class CallScope;
  friend class TransactionScope;

  TransactionAttribute attribute_ = TransactionAttribute::NotTransactional;
  std::shared_ptr<Transaction> transaction_;
  // True for a "requires" object that found no transaction to join: each of
  // its calls starts and ends a transaction of its own.
  bool root_ = false;
  Vote vote_ = Vote::None;
  int depth_ = 0;  // nesting of calls into this object on this thread
};

// This thread's current object context; null outside any component call and
// transaction scope.
ObjectContext* CurrentContext();

// Makes a context current for the duration of a method call.  The outermost
// call into an object starts the root transaction; Finish() applies the
// vote and ends the root transaction (may throw when the commit fails); a
// scope destroyed without Finish() is a failed call: the vote is applied and
// a root transaction rolls back.
class CallScope {
 public:
  explicit CallScope(std::shared_ptr<ObjectContext> context);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  void Finish();

 private:
  void ApplyVote();
  std::shared_ptr<ObjectContext> context_;
  ObjectContext* previous_;
  bool outermost_;
  bool finished_ = false;
};

// A transaction opened by a caller (a page, the talvo program) so that
// several method calls commit or roll back together.  Components created
// while the scope is open join its transaction.  Commit() commits unless an
// object voted to abort (then it rolls back and fails with "The transaction
// was aborted"); a scope left without Commit() rolls back.
class TransactionScope {
 public:
  TransactionScope();
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  bool doomed() const;
  // Ends the scope; the work is durable when this returns.
  void Commit();
  void Rollback();
  const std::shared_ptr<ObjectContext>& context() const { return context_; }

 private:
  void Leave();
  std::shared_ptr<ObjectContext> context_;
  ObjectContext* previous_;
  bool left_ = false;
};

// Error number of a commit refused because the transaction was doomed
// (CONTEXT_E_ABORTED).
constexpr int32_t kTransactionAborted = static_cast<int32_t>(0x8004E002u);

}  // namespace talvo
