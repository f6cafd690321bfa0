// Bringing a database to the latest schema version.
#include "foundation/data_access/recordset.h"
#include "foundation/schema/schema.h"

namespace talvo::schema {

// Gives the statement that adds one column on the engine; Apply runs it for each entry of a
// migration's added_columns.
std::string AddColumnStatement(const AddedColumn& added, db::Engine engine);

namespace {

// IF NOT EXISTS lets every Upgrade run this, on new and old databases alike; VERSION is the
// primary key, so a second record of the same version is refused.
constexpr const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS TALVO_SCHEMA_VERSION (VERSION INTEGER PRIMARY KEY, "
    "DESCRIPTION VARCHAR(200), APPLIED VARCHAR(40))";

// Any number unique to this system: the lock that keeps two processes from
// upgrading one PostgreSQL database at once.
constexpr const char* kPostgresUpgradeLock = "SELECT pg_advisory_xact_lock(7244013501)";

// MAX over an empty table gives one row with NULL, which becomes 0, so a freshly created version
// table makes every migration run; the IsEOF check maps a missing row to 0 as well.
int ReadVersion(db::Connection& connection) {
  db::RecordsetPtr result = connection.Open("SELECT MAX(VERSION) AS V FROM TALVO_SCHEMA_VERSION");
  const Variant version = result->IsEOF() ? Variant::Null() : result->Field(int32_t{0});
  result->Close();
  return version.IsNull() ? 0 : version.ToLong();
}

// Order matters: native statements first, because the tables may use functions and types they
// create; tables before the added columns and indexes that refer to them; the version record last,
// inside the same transaction, so a failure leaves neither the changes nor the record.
void Apply(db::Connection& connection, const Migration& migration) {
  const db::Engine engine = connection.engine();
  const auto& native =
      engine == db::Engine::SQLite ? migration.sqlite_statements : migration.postgres_statements;
  for (const std::string& statement : native) connection.ExecuteNative(statement);
  for (const TableDef& table : migration.tables) {
    for (const std::string& statement : CreateTableStatements(table, engine)) {
      connection.ExecuteNative(statement);
    }
  }
  for (const AddedColumn& added : migration.added_columns) {
    connection.ExecuteNative(AddColumnStatement(added, engine));
  }
  for (const IndexDef& index : migration.indexes) {
    connection.ExecuteNative(CreateIndexStatement(index, engine));
  }
  connection.ExecuteNative(
      "INSERT INTO TALVO_SCHEMA_VERSION (VERSION, DESCRIPTION, APPLIED) "
      "VALUES (" +
      std::to_string(migration.version) + ", '" + migration.description + "', '" +
      Clock::Now().ToIso() + "')");
}

}  // namespace

// PostgreSQL keeps unquoted names in lower case, hence the lower-case name in pg_tables, limited
// to the current schema.
int CurrentVersion(db::Connection& connection) {
  // Asked without creating anything: a database that never saw an upgrade
  // has version 0.
  const char* exists = connection.engine() == db::Engine::SQLite
                           ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                             "name = 'TALVO_SCHEMA_VERSION'"
                           : "SELECT COUNT(*) FROM pg_tables WHERE tablename = "
                             "'talvo_schema_version' AND schemaname = current_schema()";
  db::RecordsetPtr found = connection.Open(exists);
  // COUNT(*) always yields one row, so no end-of-file check is needed.
  const bool has_table = found->Field(int32_t{0}).ToLong() > 0;
  found->Close();
  return has_table ? ReadVersion(connection) : 0;
}

// The PostgreSQL advisory lock is a transaction lock, held until commit or rollback, so a second
// process waits here and then reads the version the first reached. E.g. a database at 12 and
// migrations up to 16: 13 to 16 run and 16 is returned; at 16, nothing runs and 16 is returned.
int Upgrade(db::Connection& connection) {
  connection.BeginTrans();
  try {
    if (connection.engine() == db::Engine::PostgreSQL)
      connection.ExecuteNative(kPostgresUpgradeLock);
    connection.ExecuteNative(kVersionTable);
    int version = ReadVersion(connection);
    for (const Migration& migration : Migrations()) {
      // Relies on Migrations() being in version order.
      if (migration.version <= version) continue;
      Apply(connection, migration);
      version = migration.version;
    }
    connection.CommitTrans();
    return version;
  } catch (...) {
    // A failing rollback is swallowed so that the original exception is the one rethrown.
    try {
      connection.RollbackTrans();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace talvo::schema
