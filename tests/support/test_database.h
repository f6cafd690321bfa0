// The database every database test runs against, on the engine the
// environment chooses:
//
//   TALVO_TEST_ENGINE   sqlite (default) or postgresql
//   TALVO_TEST_PG_URI   for postgresql: a server where the user may create
//                       databases, e.g. postgresql://postgres@127.0.0.1:55432/postgres
//                       (scripts/test-postgres.sh start prints one)
//
// Per test process, on first use: a fresh database (SQLite: a file in a
// temporary folder; PostgreSQL: a new database on the server, dropped when
// the process ends), a site configuration file naming it (selected with
// framework::SetConfigurationPath), every component registered, the schema
// upgraded.  Between tests the tables are emptied (identities go on
// counting).  When PostgreSQL is chosen but TALVO_TEST_PG_URI is not set,
// database tests are skipped with the reason, so a machine without a server
// stays green; a server that is named but cannot be used fails them.
//
// Use: derive the test fixture from DatabaseTest.  A fixture with a SetUp of
// its own calls DatabaseTest::SetUp() first and returns when IsSkipped() ||
// HasFatalFailure().
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data_access/connection.h"
#include "foundation/data_access/recordset.h"

namespace talvo::testing {

db::Engine TestEngine();

class TestDatabase {
 public:
  // The process's database, made on first use; nullptr (with the reason in
  // `why_not`) when the chosen engine cannot be reached.
  static TestDatabase* Get(std::string* why_not = nullptr);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  db::Engine engine() const { return engine_; }
  // The "Ledra" connection text of the site configuration.
  const std::string& connection_text() const { return connection_text_; }
  const std::string& configuration_path() const { return configuration_path_; }
  // A temporary folder for the test's own files, removed at exit.
  const std::string& folder() const { return folder_; }

  // Writes the site configuration again, with `extra` XML inside <talvo>
  // (sections, applications), selects it and forgets this thread's cached
  // connection settings.  DatabaseTest::SetUp restores the plain one.
  void WriteConfiguration(const std::string& extra = "");
  // Empties every table of the schema.
  void EmptyTables();
  // A connection of its own, outside any transaction and not through the
  // configuration.
  db::ConnectionPtr Connect() const;

  // A second database on the same engine, empty (no schema), for tests of
  // the schema upgrade; dropped with this object.
  std::string CreateScratchDatabase(const std::string& name);

 private:
  TestDatabase() = default;
  void Create();
  void WriteConfigurationFile(const std::string& extra) const;

  db::Engine engine_ = db::Engine::SQLite;
  std::string folder_;
  std::string connection_text_;
  std::string configuration_path_;
  std::string configuration_extra_;
  int configuration_count_ = 0;
  std::string admin_text_;              // PostgreSQL: the server's URI from the environment
  std::vector<std::string> databases_;  // PostgreSQL: created here, dropped at exit
};

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Fail by exception (reported by the test framework) when there is no
  // database, so a fixture that goes on after a failed SetUp cannot crash.
  TestDatabase& database() const;
  db::Engine engine() const { return database().engine(); }
  // A connection as the components get one (GetTalvoConnection).
  db::ConnectionPtr Connect();
  int64_t Execute(std::string_view sql);
  // The first column of the first row; Empty when there is no row.
  Variant QueryValue(std::string_view sql);
  int32_t CountRows(std::string_view table, std::string_view where = "");

 private:
  TestDatabase* database_ = nullptr;
};

}  // namespace talvo::testing
