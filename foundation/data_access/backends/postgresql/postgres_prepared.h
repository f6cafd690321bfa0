// The prepared statements of one PostgreSQL connection, kept by their text
// and parameter types.
//
// Planning a short lookup costs the server more than running it; the
// dialect layer turns the values of the system's reads into parameters
// (sql_parameters.h), so the lookups of one kind share one text and are
// parsed and planned once per connection.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace talvo::db {

class PreparedStatements {
 public:
  using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

  // `conn` is the session's handle, read at each use.
  explicit PreparedStatements(PGconn* const& conn) : conn_(conn) {}

  // Runs `sql` ("$n" placeholders) with `values` (text forms, nullptr for
  // NULL) typed `types` (0: as the statement's context says), preparing it
  // on first use.  A statement the server no longer has, or whose plan the
  // server refuses since the tables changed, is prepared again once, after
  // `before_retry` (which makes a failed transaction usable).  Fails as the
  // engine reports it.
  Result Run(const std::string& sql, const std::vector<const char*>& values,
             const std::vector<Oid>& types, const std::function<void()>& before_retry);

  // For a statement sent in a pipeline, where nothing can be prepared on
  // its own: the name `sql` (types as the server infers them) is kept
  // under, and whether it still has to be prepared in that pipeline (before
  // it runs).  Forget drops the name, so that the next use prepares anew (a
  // pipeline that failed, a statement the server no longer has).
  struct Name {
    std::string name;
    bool prepare = false;
  };
  Name NameInPipeline(const std::string& sql);
  void Forget(const std::string& sql);

 private:
  const std::string& Prepare(const std::string& key, const std::string& sql,
                             const std::vector<Oid>& types);

  PGconn* const& conn_;
  std::unordered_map<std::string, std::string> names_;  // key -> statement name
  uint64_t count_ = 0;
};

}  // namespace talvo::db
