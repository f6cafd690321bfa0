/*
 * Transaction votes that do nothing without a current context, the empty by-name table every
 * component has by default, and the context an object made outside the host gets.
 */
#include "foundation/components/component.h"

namespace talvo {
void VoteAbort() {
  if (ObjectContext* context = CurrentContext()) context->SetAbort();
}

void VoteComplete() {
  if (ObjectContext* context = CurrentContext()) context->SetComplete();
}

const MethodTable& Component::Methods() const {
  static const MethodTable empty;
  return empty;
}

const std::shared_ptr<ObjectContext>& Component::EnsureContext() {
  if (!context_) {
    context_ = ObjectContext::ForNewObject(TransactionAttribute::NotTransactional, nullptr);
  }
  return context_;
}

}  // namespace talvo
