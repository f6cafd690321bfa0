/*
 * Holds a keyed set of enlisted resources and drives their commit or rollback, with doomed_ and
 * ended_ as its state. Enlist adds resources until the transaction ends. End commits them in key
 * order unless the transaction is doomed, and Rollback rolls them all back. The destructor rolls
 * back anything never ended.
 */
#include "foundation/components/transaction.h"

#include "foundation/errors/failure.h"

namespace talvo {

Transaction::~Transaction() {
  if (!ended_) {
    try {
      Rollback();
    } catch (...) {
      // A destructor cannot report; the database drops the work anyway when
      // the connection goes.
    }
  }
}

Transaction::Resource* Transaction::Find(const std::string& key) const {
  auto found = resources_.find(key);
  return found == resources_.end() ? nullptr : found->second.get();
}

Transaction::Resource& Transaction::Enlist(const std::string& key,
                                           std::unique_ptr<Resource> resource) {
  if (ended_) Raise(err::kGenericFailure, "The transaction has already ended");
  // Enlisting under a key already present replaces that resource, which is destroyed without a
  // commit or a rollback.
  auto& slot = resources_[key];
  slot = std::move(resource);
  return *slot;
}

bool Transaction::End() {
  // A second End touches no resource and reports the earlier outcome.
  if (ended_) return !doomed_;
  if (doomed_) {
    Rollback();
    return false;
  }
  ended_ = true;
  for (auto it = resources_.begin(); it != resources_.end(); ++it) {
    try {
      it->second->Commit();
    } catch (...) {
      // If "b" fails after "a" committed, "a" stays committed, the resources after "b" roll back,
      // and the failure propagates.
      for (auto rest = std::next(it); rest != resources_.end(); ++rest) {
        try {
          rest->second->Rollback();
        } catch (...) {
        }
      }
      resources_.clear();
      throw;
    }
  }
  resources_.clear();
  return true;
}

void Transaction::Rollback() {
  ended_ = true;
  doomed_ = true;
  // The resources are moved out first, so none stays enlisted; every one is tried, and the first
  // failure is rethrown after the loop.
  auto resources = std::move(resources_);
  resources_.clear();
  std::exception_ptr first_failure;
  for (auto& [key, resource] : resources) {
    try {
      resource->Rollback();
    } catch (...) {
      if (!first_failure) first_failure = std::current_exception();
    }
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace talvo
