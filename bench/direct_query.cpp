#include "bench/direct_query.h"

#include <libpq-fe.h>

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "bench/sqlite_client.h"
#include "foundation/data_access/sql/sql_parameters.h"

namespace talvo::bench {
namespace {

class SqliteQuery final : public DirectQuery {
 public:
  explicit SqliteQuery(const std::string& path) : db_(OpenSqliteClient(path)) {}
  ~SqliteQuery() override {
    for (auto& [text, statement] : prepared_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
  }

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
  // of its form.
  sqlite3_stmt* Prepared(const std::string& sql) {
    std::optional<db::sql::BoundStatement> bound = db::sql::BindLiterals(sql, db::Engine::SQLite);
    const std::string& text = bound ? bound->text : sql;
    sqlite3_stmt*& statement = prepared_[text];
    if (statement == nullptr &&
        sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
      prepared_.erase(text);
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3_clear_bindings(statement);
    for (size_t i = 0; bound && i < bound->values.size(); ++i) {
      const Variant& value = bound->values[i];
      const int at = static_cast<int>(i) + 1;
      if (value.type() == VarType::String) {
        const std::string content = value.ToString();
        sqlite3_bind_text(statement, at, content.data(), static_cast<int>(content.size()),
                          SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_int64(statement, at, value.ToLong());
      }
    }
    return statement;
  }

  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*> prepared_;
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
    std::optional<db::sql::BoundStatement> bound =
        db::sql::BindLiterals(sql, db::Engine::PostgreSQL);
    if (!bound) return PQexec(connection_, sql.c_str());
    std::vector<std::string> texts;
    std::vector<Oid> types;
    for (const Variant& value : bound->values) {
      texts.push_back(value.ToString());
      types.push_back(value.type() == VarType::String ? 0 : 23);  // int4
    }
    std::string& name = prepared_[bound->text];
    if (name.empty()) {
      name = "direct_" + std::to_string(prepared_.size());
      PGresult* prepared = PQprepare(connection_, name.c_str(), bound->text.c_str(),
                                     static_cast<int>(types.size()), types.data());
      const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
      const std::string message = PQresultErrorMessage(prepared);
      PQclear(prepared);
      if (!ok) {
        prepared_.erase(bound->text);
        throw std::runtime_error(message);
      }
    }
    std::vector<const char*> values;
    for (const std::string& text : texts) values.push_back(text.c_str());
    return PQexecPrepared(connection_, name.c_str(), static_cast<int>(values.size()), values.data(),
                          nullptr, nullptr, 0);
  }

  PGconn* connection_;
  std::map<std::string, std::string> prepared_;  // text -> statement name
};

}  // namespace

std::unique_ptr<DirectQuery> OpenDirectQuery(const BenchDatabase& database) {
  if (database.engine() == db::Engine::SQLite) {
    return std::make_unique<SqliteQuery>(database.client_target());
  }
  return std::make_unique<PostgresQuery>(database.client_target());
}

}  // namespace talvo::bench
