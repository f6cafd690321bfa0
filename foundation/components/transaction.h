// A transaction shared by every object that joins it.
//
// Resources (database connections) enlist under a key; when the root of the
// transaction ends, every enlisted resource commits, or rolls back when any
// object voted to abort.  An abort vote is sticky: once cast, the
// transaction can only roll back.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace talvo {

class Transaction {
 public:
  class Resource {
   public:
    virtual ~Resource() = default;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
  };

  Transaction() = default;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();  // rolls back whatever was not ended

  bool doomed() const { return doomed_; }
  void Doom() { doomed_ = true; }
  bool ended() const { return ended_; }

  Resource* Find(const std::string& key) const;
  Resource& Enlist(const std::string& key, std::unique_ptr<Resource> resource);

  // Commits every resource, or rolls every one back when the transaction is
  // doomed.  A failing commit rolls back the remaining resources and the
  // failure propagates.  Returns true when the work was committed.
  bool End();
  void Rollback();

 private:
  bool doomed_ = false;
  bool ended_ = false;
  // Ordered so that commit order is deterministic.
  std::map<std::string, std::unique_ptr<Resource>> resources_;
};

}  // namespace talvo
