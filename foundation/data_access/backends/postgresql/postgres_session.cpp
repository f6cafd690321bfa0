// The PostgreSQL engine through libpq.
//
// Values travel as text and are converted here by the column's type: the
// integer types to 32-bit integers when they fit (aggregates deliver
// bigint), float and numeric to doubles (a whole numeric to an integer),
// timestamp and date to dates, boolean to booleans, everything else
// (text, citext, varchar) to text.  Unquoted names fold to lower case in
// PostgreSQL; column names are reported in upper case.
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

#include "foundation/data_access/backends/postgresql/postgres_backend.h"
#include "foundation/data_access/backends/postgresql/postgres_errors.h"
#include "foundation/data_access/backends/postgresql/postgres_prepared.h"
#include "foundation/data_access/database_error.h"
#include "foundation/data_access/session.h"
#include "foundation/data_access/sql/statement_kind.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

// Type OIDs of the built-in types (pg_type.h); citext and other extension
// types have OIDs of their own and read as text.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

ValueKind KindOfType(Oid type) {
  switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
      return ValueKind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
      return ValueKind::Double;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
      return ValueKind::Date;
    case kBool:
      return ValueKind::Boolean;
    default:
      return ValueKind::Text;
  }
}

Variant ReadNumber(std::string_view text, Oid type) {
  const char* end = text.data() + text.size();
  if (type != kFloat4 && type != kFloat8) {
    int64_t whole = 0;
    auto [ptr, ec] = std::from_chars(text.data(), end, whole);
    if (ec == std::errc() && ptr == end) return WholeNumber(whole);
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc() && ptr == end) return Variant(value);
  return Variant(std::string(text));  // NaN, Infinity
}

Variant ReadValue(const PGresult* result, int row, int column, Oid type) {
  if (PQgetisnull(result, row, column)) return Variant::Null();
  std::string_view text(PQgetvalue(result, row, column),
                        static_cast<size_t>(PQgetlength(result, row, column)));
  switch (KindOfType(type)) {
    case ValueKind::Integer:
    case ValueKind::Double:
      return ReadNumber(text, type);
    case ValueKind::Date:
      if (auto date = ParseTimestamp(text)) return Variant(*date);
      return Variant(std::string(text));
    case ValueKind::Boolean:
      return Variant(text == "t");
    default:
      return Variant(std::string(text));
  }
}

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The text form of a bound value, or nullopt for NULL.
std::optional<std::string> ParameterText(const Variant& value) {
  switch (value.type()) {
    case VarType::Null:
    case VarType::Empty:
      return std::nullopt;
    case VarType::Boolean:
      return value.ToBool() ? "1" : "0";
    case VarType::Double:
      return DoubleText(value.ToDouble());
    case VarType::Date:
      return TimestampText(value.ToDate());
    default:
      return value.ToString();
  }
}

// "?" placeholders to PostgreSQL's "$n" (the text comes from the record
// set's writer, which quotes nothing, so every "?" is a placeholder).
std::string NumberPlaceholders(const std::string& sql) {
  std::string text;
  int number = 0;
  for (char c : sql) {
    if (c == '?') {
      text += "$" + std::to_string(++number);
    } else {
      text += c;
    }
  }
  return text;
}

class PostgresSession final : public Session {
 public:
  PostgresSession(const ConnectionSettings& settings, const std::string& conninfo)
      : Session(settings.text) {
    const std::string timeout = std::to_string(settings.connection_timeout);
    // dbname carries the whole URI or conninfo (expand_dbname); the entries
    // after it override what it says.  A connection timeout of 0 means no
    // limit, which is libpq's meaning of 0 too.
    const char* keys[] = {"dbname",          "connect_timeout", "application_name",
                          "client_encoding", "options",         nullptr};
    const char* values[] = {
        conninfo.c_str(), settings.connection_timeout > 0 ? timeout.c_str() : "0", "talvo",
        "UTF8",           "-c DateStyle=ISO,MDY -c extra_float_digits=1",          nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
      std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      throw Failure(kDatabaseCannotConnect, DatabaseSource(Engine::PostgreSQL),
                    "Cannot open the database connection \"" + RedactConnectionText(settings.text) +
                        "\": " + RedactPasswordsIn(message, settings.text));
    }
    // Notices ("extension already exists", ...) are for people at a
    // console, not for a server's standard error.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    SetCommandTimeout(settings.command_timeout);
  }
  ~PostgresSession() override { PQfinish(conn_); }

  Engine engine() const override { return Engine::PostgreSQL; }

  int64_t Execute(const std::string& sql) override { return Run(sql, {}, 0).affected; }

  ResultTable Query(const std::string& sql, int32_t max_rows) override {
    return Run(sql, {}, max_rows);
  }

  ResultTable Write(const std::string& sql, const std::vector<Variant>& params,
                    const std::vector<ValueKind>&) override {
    return Run(NumberPlaceholders(sql), params, 0);
  }

  void SetCommandTimeout(int32_t seconds) override {
    if (seconds == timeout_) return;
    const long long millis = seconds <= 0 ? 0 : static_cast<long long>(seconds) * 1000;
    RunRaw("SET statement_timeout = " + std::to_string(millis), {}, 0);
    timeout_ = seconds;
  }

  bool InTransaction() override { return pending_ || PQtransactionStatus(conn_) != PQTRANS_IDLE; }
  bool Usable() override { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

  int64_t LastInsertId() override {
    // lastval() fails when this session has drawn no identity yet: then no
    // insert assigned one.
    try {
      ResultTable table = Run("SELECT lastval()", {}, 1);
      return table.rows.empty() ? 0 : static_cast<int64_t>(table.rows[0][0].ToDouble());
    } catch (const Failure&) {
      return 0;
    }
  }

  void BeginWrite() override { Execute("BEGIN"); }

  // At read committed every statement reads its own snapshot, in a
  // transaction or not; so a call's transaction begins only with its first
  // statement that is more than a plain read, and a call that only reads
  // sends neither BEGIN nor COMMIT.  (Under a stricter isolation set for the
  // session, the reads need the transaction's one snapshot: it begins now.)
  void BeginReadFirst() override {
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) return;  // already in one
    if (session_setting().empty() ||
        session_setting().find("READ COMMITTED") != std::string::npos) {
      pending_ = true;
      return;
    }
    BeginWrite();
  }

  bool TakesBoundValues() override {
    return PQtransactionStatus(conn_) != PQTRANS_INTRANS || !holds_work_;
  }

  // A plain read outside a transaction, or in one holding no work yet: run
  // from the connection's prepared statements.  (Otherwise it runs as any
  // bound statement, under its savepoint.)
  ResultTable QueryBound(const std::string& sql, const std::vector<Variant>& params,
                         int32_t max_rows) override {
    if (!TakesBoundValues()) return Run(sql, params, max_rows);
    const bool in_transaction = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    std::vector<std::optional<std::string>> texts;
    std::vector<const char*> values;
    std::vector<Oid> types;
    texts.reserve(params.size());
    for (const Variant& value : params) {
      texts.push_back(ParameterText(value));
      // A whole-number literal is an int4 constant; a text literal's type
      // comes from what it is compared with, as an untyped parameter's does.
      const VarType type = value.type();
      types.push_back(type == VarType::Integer || type == VarType::Long ? kInt4 : 0);
    }
    for (const auto& text : texts) values.push_back(text ? text->c_str() : nullptr);
    try {
      PreparedStatements::Result result = statements_.Run(sql, values, types, [&] {
        if (in_transaction) StartAgain();
      });
      return ReadTable(result.get(), max_rows);
    } catch (...) {
      if (in_transaction) StartAgain();
      throw;
    }
  }

  ResultTable QueryBoundAfter(const BoundText& lock, const BoundText& query,
                              int32_t max_rows) override {
    if (!InTransaction()) {  // the lock ends with its statement, as any would
      Run(lock.text, lock.values, 0);
      return QueryBound(query.text, query.values, max_rows);
    }
    const bool begin = pending_;  // the lock is the transaction's first work
    pending_ = false;
    return RunUnderSavepoint({lock, query}, max_rows, begin);
  }

 private:
  // Inside a transaction a failed statement would abort the whole
  // transaction on PostgreSQL, where SQL Server and SQLite undo only that
  // statement and let the caller go on (a batch operation reports the one
  // document that failed and processes the rest).  Each statement in a
  // transaction therefore runs under a savepoint that a failure rolls back
  // to.
  //
  // Until the transaction holds work of its own (a write, a row lock, a
  // savepoint a caller may roll back to), plain reads run without the
  // savepoint: should one fail, the transaction is rolled back and begun
  // anew, which loses nothing and leaves the caller where a savepoint
  // would have.
  ResultTable Run(const std::string& sql, const std::vector<Variant>& params, int32_t max_rows) {
    if (pending_) {
      if (sql::EndsTransaction(sql)) {
        pending_ = false;
        return {};  // nothing began, nothing to end
      }
      if (!RunsBeforeBegin(sql)) {
        pending_ = false;
        holds_work_ = false;
        if (!IsBegin(sql)) {
          // The transaction's first statement that writes: BEGIN goes out
          // in the same trip as the statement and its savepoint.
          if (IsTransactionControl(sql)) {
            RunRaw("BEGIN", {}, 0);
          } else {
            return RunUnderSavepoint(sql, params, max_rows, true);
          }
        }
      }
    }
    if (PQtransactionStatus(conn_) != PQTRANS_INTRANS) {
      holds_work_ = false;
      return RunRaw(sql, params, max_rows);
    }
    if (IsTransactionControl(sql)) {
      holds_work_ = true;  // a savepoint or its release: the caller's to roll back to
      return RunRaw(sql, params, max_rows);
    }
    if (!holds_work_ && sql::IsPlainRead(sql)) return ReadBeforeAnyWork(sql, params, max_rows);
    return RunUnderSavepoint(sql, params, max_rows, false);
  }

  // A statement under its savepoint (after BEGIN when `begin`), in one trip.
  ResultTable RunUnderSavepoint(const std::string& sql, const std::vector<Variant>& params,
                                int32_t max_rows, bool begin) {
    if (params.empty()) {
      holds_work_ = true;
      try {
        return RunUnderSavepointInOneTrip(sql, max_rows, begin);
      } catch (...) {
        RollBackStatement();
        throw;
      }
    }
    return RunUnderSavepoint({BoundText{sql, params}}, max_rows, begin);
  }

  // Bound statements under one savepoint (after BEGIN when `begin`), in one
  // trip; the rows are the last statement's.
  ResultTable RunUnderSavepoint(const std::vector<BoundText>& statements, int32_t max_rows,
                                bool begin) {
    holds_work_ = true;
    try {
      return RunBoundUnderSavepointInOneTrip(statements, max_rows, begin);
    } catch (...) {
      RollBackStatement();
      throw;
    }
  }

  void RollBackStatement() noexcept {
    try {
      RunRaw("ROLLBACK TO SAVEPOINT talvo_statement", {}, 0);
      RunRaw("RELEASE SAVEPOINT talvo_statement", {}, 0);
    } catch (...) {
      // The statement's own failure is the one to report.
    }
  }

  ResultTable ReadBeforeAnyWork(const std::string& sql, const std::vector<Variant>& params,
                                int32_t max_rows) {
    try {
      return RunRaw(sql, params, max_rows);
    } catch (...) {
      StartAgain();
      throw;
    }
  }

  // After a failed read in a transaction that holds no work: the same
  // transaction, usable again.
  void StartAgain() noexcept {
    try {
      if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        RunRaw("ROLLBACK", {}, 0);
        RunRaw("BEGIN", {}, 0);
      }
    } catch (...) {
      // The read's own failure is the one to report.
    }
  }

  // While the transaction is pending, plain reads and session settings run
  // on their own (a setting made in the transaction would be undone with it).
  static bool RunsBeforeBegin(const std::string& sql) {
    return sql::IsPlainRead(sql) || sql.rfind("SET SESSION ", 0) == 0;
  }

  static bool IsBegin(const std::string& sql) {
    const size_t begin = sql.find_first_not_of(" \t\r\n");
    return begin != std::string::npos && (EqualsNoCase(sql.substr(begin, 5), "BEGIN") ||
                                          EqualsNoCase(sql.substr(begin, 5), "START"));
  }

  static bool IsTransactionControl(const std::string& sql) {
    size_t begin = sql.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return false;
    size_t end = begin;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
    const std::string word = UpperCase(sql.substr(begin, end - begin));
    for (const char* control :
         {"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "ABORT", "SAVEPOINT", "RELEASE"}) {
      if (word == control) return true;
    }
    return false;
  }

  // The savepoint, the statement and the release sent as one simple query:
  // one round trip instead of three.  The server stops at the first error,
  // so a failing statement leaves the savepoint for the caller to roll back
  // to.  (Statements with bound values go in one pipeline, below.)
  ResultTable RunUnderSavepointInOneTrip(const std::string& sql, int32_t max_rows, bool begin) {
    const std::string text = std::string(begin ? "BEGIN;\n" : "") + "SAVEPOINT talvo_statement;\n" +
                             sql + "\n;RELEASE SAVEPOINT talvo_statement";
    if (!PQsendQuery(conn_, text.c_str())) RaisePostgresFailure("", PQerrorMessage(conn_));
    // Every result must be collected before the connection is usable again.
    std::vector<ResultPtr> results;
    while (PGresult* next = PQgetResult(conn_)) results.emplace_back(next, &PQclear);
    for (const ResultPtr& result : results) {
      const ExecStatusType status = PQresultStatus(result.get());
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
        const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
        RaisePostgresFailure(state ? state : "", PQresultErrorMessage(result.get()));
      }
    }
    // Results: (BEGIN,) the savepoint, the statement, the release.
    if (results.size() < (begin ? 4u : 3u))
      RaisePostgresFailure("", "the statement gave no result");
    return ReadTable(results[results.size() - 2].get(), max_rows);
  }

  // The same for statements with bound values, which the simple query
  // protocol cannot carry: they go out in one pipeline between the
  // savepoint and its release and are answered together.  The server skips
  // what follows a failure up to the pipeline's end, so a failing statement
  // leaves the savepoint, as above.  Each statement runs prepared, under a
  // name kept per connection (prepared in the same pipeline on first use):
  // a write repeated with other values is parsed and planned once, as the
  // reads in QueryBound are.
  ResultTable RunBoundUnderSavepointInOneTrip(const std::vector<BoundText>& statements,
                                              int32_t max_rows, bool begin) {
    std::vector<Pipelined> pipelined;
    for (const BoundText& statement : statements) {
      Pipelined entry{&statement.text, {}, {}, {}};
      for (const Variant& value : statement.values) entry.texts.push_back(ParameterText(value));
      for (const auto& text : entry.texts) entry.values.push_back(text ? text->c_str() : nullptr);
      pipelined.push_back(std::move(entry));
    }
    for (int attempt = 0;; ++attempt) {
      for (Pipelined& entry : pipelined) entry.name = statements_.NameInPipeline(*entry.sql);
      const std::vector<ResultPtr> answers = SendUnderSavepoint(pipelined, begin && attempt == 0);
      auto failure = std::find_if(answers.begin(), answers.end(), [](const ResultPtr& answer) {
        const ExecStatusType status = answer ? PQresultStatus(answer.get()) : PGRES_FATAL_ERROR;
        return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
      });
      if (failure == answers.end()) return ReadTable(answers[answers.size() - 2].get(), max_rows);
      const PGresult* failed = failure->get();
      const char* state = failed ? PQresultErrorField(failed, PG_DIAG_SQLSTATE) : nullptr;
      const std::string code = state ? state : "";
      // 26000: the server no longer has a statement; 0A000: "cached plan
      // must not change result type" after its table changed.  Either way
      // the statements are prepared again, once, after the savepoint is
      // rolled back to.  A statement prepared in a failed pipeline is
      // prepared again too.
      const bool stale = attempt == 0 && (code == "26000" || code == "0A000");
      for (const Pipelined& entry : pipelined) {
        if (entry.name.prepare || stale) statements_.Forget(*entry.sql);
      }
      if (!stale) {
        RaisePostgresFailure(code, failed ? PQresultErrorMessage(failed) : PQerrorMessage(conn_));
      }
      RunRaw("ROLLBACK TO SAVEPOINT talvo_statement", {}, 0);
      RunRaw("RELEASE SAVEPOINT talvo_statement", {}, 0);
    }
  }

  // A statement of a pipeline: its text, the text form of its values, and
  // the name it runs prepared under.
  struct Pipelined {
    const std::string* sql;
    std::vector<std::optional<std::string>> texts;
    std::vector<const char*> values;
    PreparedStatements::Name name;
  };

  // (BEGIN,) the savepoint, each statement (after its preparation where its
  // name asks for it) and the release, in one pipeline; the first result
  // of each, read up to the pipeline's end before the connection serves
  // anything else.
  std::vector<ResultPtr> SendUnderSavepoint(const std::vector<Pipelined>& statements, bool begin) {
    if (!PQenterPipelineMode(conn_)) RaisePostgresFailure("", PQerrorMessage(conn_));
    struct Leave {
      PGconn* conn;
      ~Leave() { PQexitPipelineMode(conn); }
    } leave{conn_};
    auto send = [&](const char* text) {
      return PQsendQueryParams(conn_, text, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
    };
    auto send_statement = [&](const Pipelined& entry) {
      const char* name = entry.name.name.c_str();
      return (!entry.name.prepare || PQsendPrepare(conn_, name, entry.sql->c_str(), 0, nullptr)) &&
             PQsendQueryPrepared(conn_, name, static_cast<int>(entry.values.size()),
                                 entry.values.data(), nullptr, nullptr, 0);
    };
    bool sent = (!begin || send("BEGIN")) && send("SAVEPOINT talvo_statement");
    int count = (begin ? 1 : 0) + 2;  // (BEGIN,) the savepoint and the release
    for (const Pipelined& entry : statements) {
      sent = sent && send_statement(entry);
      count += entry.name.prepare ? 2 : 1;
    }
    sent = sent && send("RELEASE SAVEPOINT talvo_statement") && PQpipelineSync(conn_);
    std::vector<ResultPtr> answers;
    for (int statement = 0; sent && statement < count; ++statement) {
      ResultPtr first(nullptr, &PQclear);
      while (PGresult* next = PQgetResult(conn_)) {
        if (first) {
          PQclear(next);
        } else {
          first.reset(next);
        }
      }
      answers.push_back(std::move(first));
    }
    while (PGresult* next = PQgetResult(conn_)) {
      const bool end = PQresultStatus(next) == PGRES_PIPELINE_SYNC;
      PQclear(next);
      if (end) break;
    }
    if (!sent) {
      for (const Pipelined& entry : statements) {
        if (entry.name.prepare) statements_.Forget(*entry.sql);
      }
      RaisePostgresFailure("", PQerrorMessage(conn_));
    }
    return answers;
  }

  ResultTable RunRaw(const std::string& sql, const std::vector<Variant>& params, int32_t max_rows) {
    std::vector<std::optional<std::string>> texts;
    texts.reserve(params.size());
    for (const Variant& value : params) texts.push_back(ParameterText(value));
    std::vector<const char*> pointers;
    for (const auto& text : texts) pointers.push_back(text ? text->c_str() : nullptr);
    ResultPtr result(PQexecParams(conn_, sql.c_str(), static_cast<int>(pointers.size()), nullptr,
                                  pointers.data(), nullptr, nullptr, 0),
                     &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
      RaisePostgresFailure(state ? state : "",
                           result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_));
    }
    return ReadTable(result.get(), max_rows);
  }

  static ResultTable ReadTable(const PGresult* result, int32_t max_rows) {
    ResultTable table;
    const int columns = PQnfields(result);
    std::vector<Oid> types;
    for (int i = 0; i < columns; ++i) {
      types.push_back(PQftype(result, i));
      table.columns.push_back({UpperCase(PQfname(result, i)), KindOfType(types.back())});
    }
    int rows = PQntuples(result);
    if (max_rows > 0 && rows > max_rows) rows = max_rows;
    table.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
      std::vector<Variant> row;
      row.reserve(columns);
      for (int c = 0; c < columns; ++c) row.push_back(ReadValue(result, r, c, types[c]));
      table.rows.push_back(std::move(row));
    }
    const char* affected = PQcmdTuples(const_cast<PGresult*>(result));
    table.affected = affected && *affected ? std::stoll(affected) : 0;
    return table;
  }

  PGconn* conn_ = nullptr;
  PreparedStatements statements_{conn_};
  int32_t timeout_ = -1;
  bool holds_work_ = false;
  bool pending_ = false;  // a call's transaction that has not needed to begin yet  // the open
                          // transaction has done more than read
};

}  // namespace

void RegisterPostgresBackend() {
  RegisterBackend(
      Engine::PostgreSQL,
      [](const ConnectionSettings& settings, const std::string& conninfo) -> SessionPtr {
        return std::make_unique<PostgresSession>(settings, conninfo);
      });
}

}  // namespace talvo::db
