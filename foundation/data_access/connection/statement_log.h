// What SQL this thread handed to its connections, for tests and diagnosis:
// the text exactly as the caller built it, before the dialect layer
// adapted it.  Record-set writes (AddNew / Update / UpdateBatch) are not
// noted: they are parameterised statements of the data layer itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvo::db {

// The last SQL text this thread executed or opened a record set on ("" when
// none yet).
std::string LastStatement();

// Records every SQL text this thread executes or opens while it lives.
// Recorders nest; each sees the statements made during its own life.
class StatementRecorder {
 public:
  StatementRecorder();
  ~StatementRecorder();
  StatementRecorder(const StatementRecorder&) = delete;
  StatementRecorder& operator=(const StatementRecorder&) = delete;

  const std::vector<std::string>& statements() const { return statements_; }
  void Clear() { statements_.clear(); }

 private:
  friend void NoteStatement(std::string_view sql);
  std::vector<std::string> statements_;
  StatementRecorder* outer_;
};

// Called by the connection for every text it is given.
void NoteStatement(std::string_view sql);

}  // namespace talvo::db
