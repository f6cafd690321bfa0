/*
 * Tracks which object context is current on each thread and applies the transaction rules when
 * contexts are made and calls enter and leave. ForNewObject decides from the attribute and the
 * creator's live transaction whether a new object joins, becomes a root or stays out. CallScope
 * makes a context current for a method call and, on a root object's outermost call, creates and
 * ends its transaction. TransactionScope does the same for a transaction the caller opens. Both
 * scopes save the previous current context and restore it, so they must nest strictly on one
 * thread.
 */
#include "foundation/components/object_context.h"

#include "foundation/errors/error_handler.h"
#include "foundation/errors/failure.h"

namespace talvo {
namespace {
// Each thread has its own pointer, so calls on different threads never see each other's context.
thread_local ObjectContext* current_context = nullptr;
}  // namespace

const char* TransactionAttributeName(TransactionAttribute attribute) {
  switch (attribute) {
    case TransactionAttribute::Requires:
      return "requires";
    case TransactionAttribute::Supports:
      return "supports";
    case TransactionAttribute::NotSupported:
      return "not supported";
    case TransactionAttribute::NotTransactional:
      return "not transactional";
  }
  // Reached only for a value outside the enumerators, such as an integer cast to the enum.
  return "?";
}

ObjectContext* CurrentContext() {
  return current_context;
}

std::shared_ptr<ObjectContext> ObjectContext::ForNewObject(TransactionAttribute attribute,
                                                           const ObjectContext* creator) {
  auto context = std::make_shared<ObjectContext>();
  context->attribute_ = attribute;
  // A creator whose transaction has already ended counts as having none, so a "requires" object
  // made then becomes a root instead of joining a finished transaction.
  std::shared_ptr<Transaction> creator_transaction =
      creator && creator->transaction_ && !creator->transaction_->ended() ? creator->transaction_
                                                                          : nullptr;
  switch (attribute) {
    case TransactionAttribute::Requires:
      context->transaction_ = creator_transaction;
      context->root_ = creator_transaction == nullptr;
      break;
    case TransactionAttribute::Supports:
    case TransactionAttribute::NotTransactional:
      context->transaction_ = creator_transaction;
      break;
    // The object stays outside any transaction even when its creator has one.
    case TransactionAttribute::NotSupported:
      break;
  }
  return context;
}

std::shared_ptr<ObjectContext> ObjectContext::ForScope() {
  auto context = std::make_shared<ObjectContext>();
  context->attribute_ = TransactionAttribute::Requires;
  // The scope's context is not marked root: TransactionScope ends this transaction itself, so
  // CallScope never ends it.
  context->transaction_ = std::make_shared<Transaction>();
  return context;
}

CallScope::CallScope(std::shared_ptr<ObjectContext> context)
    : context_(std::move(context)), previous_(current_context) {
  // A re-entrant call (depth 1 to 2) is not outermost, so it keeps the outer call's vote and
  // transaction; only the outermost call resets the vote and gives a root a fresh transaction.
  outermost_ = context_->depth_ == 0;
  ++context_->depth_;
  if (outermost_) {
    context_->vote_ = ObjectContext::Vote::None;
    if (context_->root_) context_->transaction_ = std::make_shared<Transaction>();
  }
  current_context = context_.get();
}

void CallScope::ApplyVote() {
  // Only an abort vote acts, and only when there is a transaction to doom.
  if (context_->vote_ == ObjectContext::Vote::Abort && context_->transaction_) {
    context_->transaction_->Doom();
  }
}

void CallScope::Finish() {
  // The flag makes repeated calls harmless and tells the destructor that the call succeeded.
  if (finished_) return;
  finished_ = true;
  if (!outermost_) return;
  ApplyVote();
  if (context_->root_ && context_->transaction_) {
    // The transaction is taken out before End, so the context holds none afterwards even when End
    // throws, and the next outermost call starts a new one.
    auto transaction = std::move(context_->transaction_);
    context_->transaction_.reset();
    transaction->End();
  }
}

CallScope::~CallScope() {
  // A scope left without Finish is a failed call: the vote is applied and a root transaction rolls
  // back.
  if (!finished_ && outermost_) {
    ApplyVote();
    if (context_->root_ && context_->transaction_) {
      auto transaction = std::move(context_->transaction_);
      context_->transaction_.reset();
      try {
        transaction->Rollback();
      } catch (...) {
        // The call already fails; its failure is the one to report.
      }
    }
  }
  // Runs for every scope, finished or not, so depth and the current context always unwind.
  --context_->depth_;
  current_context = previous_;
}

TransactionScope::TransactionScope()
    : context_(ObjectContext::ForScope()), previous_(current_context) {
  // While the scope is open its context is current, so components created meanwhile join its
  // transaction.
  current_context = context_.get();
}

TransactionScope::~TransactionScope() {
  if (!left_) {
    try {
      // Rollback calls Leave, which restores the previous context.
      Rollback();
    } catch (...) {
    }
  }
}

bool TransactionScope::doomed() const {
  return context_->transaction_ && context_->transaction_->doomed();
}

void TransactionScope::Leave() {
  if (left_) return;
  left_ = true;
  current_context = previous_;
}

void TransactionScope::Commit() {
  // Leaving first restores the previous context even when the commit below throws.
  Leave();
  auto transaction = context_->transaction_;
  if (transaction->doomed()) {
    transaction->Rollback();
    throw Failure(kTransactionAborted, GetApplicationIdentifier(),
                  "The transaction was aborted: a component voted to abort it");
  }
  transaction->End();
}

void TransactionScope::Rollback() {
  Leave();
  context_->transaction_->Rollback();
}

}  // namespace talvo
