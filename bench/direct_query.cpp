#include "bench/direct_query.h"

#include <libpq-fe.h>

#include <benchmark/benchmark.h>

#include <stdexcept>

#include "bench/sqlite_client.h"

namespace talvo::bench {
namespace {

class SqliteQuery final : public DirectQuery {
 public:
  explicit SqliteQuery(const std::string& path) : db_(OpenSqliteClient(path)) {}
  ~SqliteQuery() override { sqlite3_close_v2(db_); }

  size_t Run(const std::string& sql) override {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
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
    sqlite3_finalize(statement);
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
  sqlite3* db_;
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
    PGresult* result = PQexec(connection_, sql.c_str());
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
  PGconn* connection_;
};

}  // namespace

std::unique_ptr<DirectQuery> OpenDirectQuery(const BenchDatabase& database) {
  if (database.engine() == db::Engine::SQLite) {
    return std::make_unique<SqliteQuery>(database.client_target());
  }
  return std::make_unique<PostgresQuery>(database.client_target());
}

}  // namespace talvo::bench
