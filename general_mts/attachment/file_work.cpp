/*
 * Keeps file work per transaction in one FileWork resource enlisted under a fixed key. AfterCommit
 * and OnRollback fill its two lists, and Commit or Rollback runs the matching list.
 * CurrentFileWork finds that resource or enlists it on first use. With no context, no transaction
 * or an ended one it yields null, so AfterCommit runs the work at once and OnRollback drops it.
 */
#include "general_mts/attachment/file_work.h"

#include <vector>

#include "foundation/components/object_context.h"
#include "foundation/errors/error_handler.h"
#include "foundation/errors/failure.h"

namespace talvo::general_mts {
namespace {

// After "db:..." in the transaction's ordered resources.
constexpr const char* kResourceKey = "~attachment-files";
constexpr const char* kSource = "TalvoGeneralMTS.Attachment.FileWork";

class FileWork : public Transaction::Resource {
 public:
  void Commit() override { Run(after_commit_); }
  void Rollback() override { Run(on_rollback_); }

  std::vector<std::function<void()>> after_commit_;
  std::vector<std::function<void()>> on_rollback_;

 private:
  static void Run(std::vector<std::function<void()>>& work) {
    // Steps run from a local list moved out of the member, in the order they were queued.
    auto pending = std::move(work);
    for (auto& step : pending) {
      try {
        // A failing step is logged and the rest still run; nothing is raised from Commit or
        // Rollback.
        step();
      } catch (...) {
        try {
          LogError(CaptureError(kSource), kSource);
        } catch (...) {
          // The log's own failure is ignored, as everywhere.
        }
      }
    }
  }
};

FileWork* CurrentFileWork() {
  ObjectContext* context = CurrentContext();
  Transaction* transaction = context ? context->transaction() : nullptr;
  if (!transaction || transaction->ended()) return nullptr;
  // Find before Enlist keeps one FileWork per transaction, shared by every later call.
  if (auto* work = dynamic_cast<FileWork*>(transaction->Find(kResourceKey))) return work;
  return static_cast<FileWork*>(&transaction->Enlist(kResourceKey, std::make_unique<FileWork>()));
}

}  // namespace

void AfterCommit(std::function<void()> work) {
  if (FileWork* file_work = CurrentFileWork()) {
    file_work->after_commit_.push_back(std::move(work));
  } else {
    // Outside a transaction the work runs here, and its failure reaches the caller uncaught.
    work();
  }
}

void OnRollback(std::function<void()> work) {
  // With no open transaction the work is dropped.
  if (FileWork* file_work = CurrentFileWork()) file_work->on_rollback_.push_back(std::move(work));
}

}  // namespace talvo::general_mts
