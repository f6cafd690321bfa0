/*
 * Runs benchmark statements straight through sqlite3 or libpq, as the baseline for the component
 * stack. Each given text is first reduced by BindLiterals to a form with its literals as
 * parameters. bound_ caches that form and its values per given text, and prepared_ caches one
 * prepared statement per form, so a repeated or same-shaped statement skips parsing and planning.
 * Run reads every column of every row through benchmark::DoNotOptimize so that the reads are not
 * optimized away, and Plan returns the engine's plan as text.
 */
#include "bench/direct_query.h"

#include <libpq-fe.h>

#include <benchmark/benchmark.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/sqlite_client.h"
#include "foundation/data_access/sql/sql_parameters.h"

namespace talvo::bench {
namespace {

// A statement as the engine runs it: its literals taken out as values once,
// when the text is first seen, so that a run costs the engine's work alone.
struct BoundText {
  std::string text;
  std::vector<std::string> values;  // as text
  std::vector<bool> is_text;        // else a 32-bit integer
};

// try_emplace adds an empty entry only for a text not seen before, and only then is BindLiterals
// called. When it returns nothing, the text is kept as it is, with no values, and runs
// unparameterized.
const BoundText& BoundForm(std::unordered_map<std::string, BoundText>& known,
                           const std::string& sql, db::Engine engine) {
  auto [entry, added] = known.try_emplace(sql);
  if (added) {
    std::optional<db::sql::BoundStatement> bound = db::sql::BindLiterals(sql, engine);
    entry->second.text = bound ? bound->text : sql;
    for (size_t i = 0; bound && i < bound->values.size(); ++i) {
      entry->second.values.push_back(bound->values[i].ToString());
      entry->second.is_text.push_back(bound->values[i].type() == VarType::String);
    }
  }
  // The reference stays valid when later texts are added, because an unordered_map does not move
  // its elements on rehash.
  return entry->second;
}

class SqliteQuery final : public DirectQuery {
 public:
  explicit SqliteQuery(const std::string& path) : db_(OpenSqliteClient(path)) {}
  ~SqliteQuery() override {
    for (auto& [text, statement] : prepared_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
  }

  // The column count is read once. Each value is read by its type, and NULL or blob values are
  // skipped. The reset lets the same cached statement run again with new bindings.
  size_t Run(const std::string& sql) override {
    sqlite3_stmt* statement = Prepared(sql);
    size_t rows = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int i = 0; i < columns; ++i) {
        switch (sqlite3_column_type(statement, i)) {
          case SQLITE_INTEGER:
            benchmark::DoNotOptimize(sqlite3_column_int64(statement, i));
            break;
          case SQLITE_FLOAT:
            benchmark::DoNotOptimize(sqlite3_column_double(statement, i));
            break;
          case SQLITE_TEXT:
            benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
            break;
          default:
            break;
        }
      }
      ++rows;
    }
    sqlite3_reset(statement);
    return rows;
  }

  std::string Plan(const std::string& sql) override {
    // Column 3 of an EXPLAIN QUERY PLAN row is the step's detail text; each step is indented by
    // two spaces.
    const std::string explain = "EXPLAIN QUERY PLAN " + sql;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, explain.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
    std::string plan;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      plan += "  " + std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3))) +
              "\n";
    }
    sqlite3_finalize(statement);
    return plan;
  }

 private:
  // The statement with its values bound, prepared once for every statement
  // of its form; the values of each text are taken out once too, so that a
  // run costs the engine's work alone.
  sqlite3_stmt* Prepared(const std::string& sql) {
    const BoundText& bound = BoundForm(bound_, sql, db::Engine::SQLite);
    // operator[] adds a null pointer for a new form. If preparing fails, the entry is erased so
    // that a later call tries again instead of finding the null.
    sqlite3_stmt*& statement = prepared_[bound.text];
    if (statement == nullptr &&
        sqlite3_prepare_v3(db_, bound.text.c_str(), static_cast<int>(bound.text.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
      prepared_.erase(bound.text);
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Old bindings are cleared first. Parameters are numbered from 1. SQLITE_STATIC is enough
    // because the values live in the bound_ entry, which is never changed while the object exists.
    sqlite3_clear_bindings(statement);
    for (size_t i = 0; i < bound.values.size(); ++i) {
      const int at = static_cast<int>(i) + 1;
      const std::string& value = bound.values[i];
      if (bound.is_text[i]) {
        sqlite3_bind_text(statement, at, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC);
      } else {
        // Values that are not text go back from text to an integer with stoll.
        sqlite3_bind_int64(statement, at, std::stoll(value));
      }
    }
    return statement;
  }

  sqlite3* db_;
  std::unordered_map<std::string, BoundText> bound_;         // as given -> bound
  // Each statement here is finalized in the destructor.
  std::unordered_map<std::string, sqlite3_stmt*> prepared_;  // bound text -> statement
};

class PostgresQuery final : public DirectQuery {
 public:
  explicit PostgresQuery(const std::string& conninfo) : connection_(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(connection_) != CONNECTION_OK) {
      const std::string message = PQerrorMessage(connection_);
      PQfinish(connection_);
      throw std::runtime_error(message);
    }
  }
  ~PostgresQuery() override { PQfinish(connection_); }

  size_t Run(const std::string& sql) override {
    PGresult* result = Execute(sql);
    const ExecStatusType status = PQresultStatus(result);
    // The result is freed before throwing, and its message is copied first.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      const std::string message = PQresultErrorMessage(result);
      PQclear(result);
      throw std::runtime_error(message);
    }
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        benchmark::DoNotOptimize(PQgetvalue(result, row, column));
      }
    }
    PQclear(result);
    return static_cast<size_t>(rows);
  }

  std::string Plan(const std::string& sql) override {
    // A failed EXPLAIN gives no rows, and its error message is returned as the plan instead of
    // being thrown.
    PGresult* result = PQexec(connection_, ("EXPLAIN " + sql).c_str());
    std::string plan;
    for (int row = 0; row < PQntuples(result); ++row) {
      plan += "  " + std::string(PQgetvalue(result, row, 0)) + "\n";
    }
    if (PQresultStatus(result) != PGRES_TUPLES_OK) plan = PQresultErrorMessage(result);
    PQclear(result);
    return plan;
  }

 private:
  // The statement with its values bound, prepared once for every statement
  // of its form.
  PGresult* Execute(const std::string& sql) {
    const BoundText& bound = BoundForm(bound_, sql, db::Engine::PostgreSQL);
    // A statement without literals is sent unprepared as the given text.
    if (bound.values.empty()) return PQexec(connection_, sql.c_str());
    std::string& name = prepared_[bound.text];
    if (name.empty()) {
      std::vector<Oid> types;
      for (bool text : bound.is_text) types.push_back(text ? 0 : 23);  // untyped or int4
      // The name is derived from the map size after insertion, so the first form is "direct_1" and
      // the second "direct_2".
      name = "direct_" + std::to_string(prepared_.size());
      PGresult* prepared = PQprepare(connection_, name.c_str(), bound.text.c_str(),
                                     static_cast<int>(types.size()), types.data());
      const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
      const std::string message = PQresultErrorMessage(prepared);
      PQclear(prepared);
      if (!ok) {
        // The entry is erased so that the next call prepares the statement again.
        prepared_.erase(bound.text);
        throw std::runtime_error(message);
      }
    }
    std::vector<const char*> values;
    for (const std::string& text : bound.values) values.push_back(text.c_str());
    // Parameters are sent as text, with null lengths and formats, and results come back in text
    // format (0).
    return PQexecPrepared(connection_, name.c_str(), static_cast<int>(values.size()), values.data(),
                          nullptr, nullptr, 0);
  }

  PGconn* connection_;
  std::unordered_map<std::string, BoundText> bound_;       // as given -> bound
  std::unordered_map<std::string, std::string> prepared_;  // bound text -> statement name
};

}  // namespace

// The engine decides the client; the database's client target is a file path for SQLite and
// connection info for PostgreSQL.
std::unique_ptr<DirectQuery> OpenDirectQuery(const BenchDatabase& database) {
  if (database.engine() == db::Engine::SQLite) {
    return std::make_unique<SqliteQuery>(database.client_target());
  }
  return std::make_unique<PostgresQuery>(database.client_target());
}

}  // namespace talvo::bench
