#include "foundation/data_access/backends/postgresql/postgres_prepared.h"

#include <string_view>

#include "foundation/data_access/backends/postgresql/postgres_errors.h"

namespace talvo::db {
namespace {

// More kinds of statement than one program sends; past it the server's
// copies are dropped and prepared again as they come.
constexpr size_t kMaxPrepared = 512;

std::string StateOf(const PGresult* result) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

bool Succeeded(const PGresult* result) {
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

[[noreturn]] void Fail(PGconn* conn, const PGresult* result) {
  RaisePostgresFailure(StateOf(result),
                       result ? PQresultErrorMessage(result) : PQerrorMessage(conn));
}

}  // namespace

const std::string& PreparedStatements::Prepare(const std::string& key, const std::string& sql,
                                               const std::vector<Oid>& types) {
  if (names_.size() >= kMaxPrepared && PQtransactionStatus(conn_) != PQTRANS_INERROR) {
    Result dropped(PQexec(conn_, "DEALLOCATE ALL"), &PQclear);
    if (Succeeded(dropped.get())) names_.clear();
  }
  std::string name = "talvo_" + std::to_string(++count_);
  Result prepared(
      PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(types.size()), types.data()),
      &PQclear);
  if (!Succeeded(prepared.get())) Fail(conn_, prepared.get());
  return names_[key] = std::move(name);
}

PreparedStatements::Result PreparedStatements::Run(const std::string& sql,
                                                   const std::vector<const char*>& values,
                                                   const std::vector<Oid>& types,
                                                   const std::function<void()>& before_retry) {
  std::string key = sql;
  for (Oid type : types) key += "\n" + std::to_string(type);
  for (int attempt = 0;; ++attempt) {
    auto found = names_.find(key);
    const std::string& name = found != names_.end() ? found->second : Prepare(key, sql, types);
    Result result(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()),
                                 values.data(), nullptr, nullptr, 0),
                  &PQclear);
    if (Succeeded(result.get())) return result;
    // 26000: no such prepared statement; 0A000: "cached plan must not
    // change result type" after a table changed under it.
    const std::string state = StateOf(result.get());
    if (attempt > 0 || (state != "26000" && state != "0A000")) Fail(conn_, result.get());
    names_.erase(key);
    before_retry();
  }
}

PreparedStatements::Name PreparedStatements::NameInPipeline(const std::string& sql) {
  auto found = names_.find(sql);
  if (found != names_.end()) return {found->second, false};
  if (names_.size() >= kMaxPrepared && PQtransactionStatus(conn_) != PQTRANS_INERROR) {
    Result dropped(PQexec(conn_, "DEALLOCATE ALL"), &PQclear);
    if (Succeeded(dropped.get())) names_.clear();
  }
  // A name never used before: a statement a failed pipeline left on the
  // server under an older name is never confused with this one.
  return {names_[sql] = "talvo_" + std::to_string(++count_), true};
}

void PreparedStatements::Forget(const std::string& sql) {
  names_.erase(sql);
}

}  // namespace talvo::db
