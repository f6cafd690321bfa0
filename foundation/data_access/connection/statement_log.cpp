/*
 * Keeps each thread's last SQL text and a chain of nested recorders, innermost first, linked
 * through outer_.
 */
#include "foundation/data_access/connection/statement_log.h"

namespace talvo::db {
namespace {
thread_local std::string last_statement;
thread_local StatementRecorder* innermost = nullptr;
}  // namespace

std::string LastStatement() {
  return last_statement;
}

StatementRecorder::StatementRecorder() : outer_(innermost) {
  innermost = this;
}

StatementRecorder::~StatementRecorder() {
  innermost = outer_;
}

void NoteStatement(std::string_view sql) {
  last_statement.assign(sql);
  // Every live recorder on this thread gets the text, so outer ones also see their inner ones'
  // statements.
  for (StatementRecorder* recorder = innermost; recorder; recorder = recorder->outer_) {
    recorder->statements_.emplace_back(sql);
  }
}

}  // namespace talvo::db
