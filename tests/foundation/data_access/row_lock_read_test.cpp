// A read sent with the row lock it follows (ReadAfterLockingRows), and the
// bound statements a transaction holding work sends under their savepoint:
// prepared once, still right after a failure or a change of the table.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/errors/failure.h"
#include "tests/support/test_database.h"

namespace talvo::testing {
namespace {

constexpr const char* kHighest =
    "SELECT MAX(CONTRACTLINEID), (SELECT COUNT(*) FROM CONTRACTHEADER WHERE CONTRACTHEADERID = 1) "
    "FROM CONTRACTLINE WHERE CONTRACTHEADERID = 1";

class RowLockReadTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Execute("INSERT INTO CONTRACTHEADER (CONTRACTHEADERID, TITLE) VALUES (1, 'locked')");
  }

  void InsertLine(const db::ConnectionPtr& connection, int32_t line) {
    connection->Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID) VALUES (1, " +
                        std::to_string(line) + ")");
  }

  // The highest line of header 1 and the number of such headers, read
  // after the header's lock.
  static std::vector<int32_t> Highest(db::Connection& connection) {
    std::optional<std::vector<Variant>> row =
        db::ReadAfterLockingRows(connection, "CONTRACTHEADER", "CONTRACTHEADERID = 1", kHighest);
    if (!row) return {};
    std::vector<int32_t> values;
    for (const Variant& value : *row) values.push_back(value.IsNull() ? -1 : value.ToLong());
    return values;
  }

  // A line written through a record set: a bound write, which a
  // transaction holding work sends under its savepoint.
  static void WriteLine(const db::ConnectionPtr& connection, int32_t line, const char* remark) {
    db::RecordsetPtr lines = connection->Open("SELECT * FROM CONTRACTLINE WHERE 0=1",
                                              db::CursorType::Static, db::LockType::Optimistic);
    lines->AddNew();
    lines->SetField("CONTRACTHEADERID", Variant(int32_t{1}));
    lines->SetField("CONTRACTLINEID", Variant(line));
    lines->SetField("REMARK", Variant(remark));
    lines->Update();
    lines->Close();
  }
};

TEST_F(RowLockReadTest, ReadsTheFirstRowInAndOutsideATransaction) {
  struct Case {
    const char* name;
    bool transaction;
    bool work_first;  // the transaction has written before the lock
  };
  for (const Case& c :
       {Case{"no transaction", false, false}, Case{"fresh transaction", true, false},
        Case{"transaction holding work", true, true}}) {
    Execute("DELETE FROM CONTRACTLINE");
    std::optional<TransactionScope> scope;
    if (c.transaction) scope.emplace();
    db::ConnectionPtr connection = GetTalvoConnection();
    if (c.work_first) InsertLine(connection, 4);
    EXPECT_EQ(Highest(*connection), (std::vector<int32_t>{c.work_first ? 4 : -1, 1})) << c.name;
    InsertLine(connection, 9);
    EXPECT_EQ(Highest(*connection), (std::vector<int32_t>{9, 1})) << c.name;
    // No row: nothing.
    EXPECT_FALSE(db::ReadAfterLockingRows(*connection, "CONTRACTHEADER", "CONTRACTHEADERID = 2",
                                          "SELECT CONTRACTLINEID FROM CONTRACTLINE "
                                          "WHERE CONTRACTHEADERID = 2"))
        << c.name;
    CloseConnection(connection);
    if (scope) scope->Commit();
  }
}

TEST_F(RowLockReadTest, AMissingRowIsCountedAsNone) {
  TransactionScope scope;
  db::ConnectionPtr connection = GetTalvoConnection();
  InsertLine(connection, 1);
  std::optional<std::vector<Variant>> row = db::ReadAfterLockingRows(
      *connection, "CONTRACTHEADER", "CONTRACTHEADERID = 77",
      "SELECT MAX(CONTRACTLINEID), (SELECT COUNT(*) FROM CONTRACTHEADER "
      "WHERE CONTRACTHEADERID = 77) FROM CONTRACTLINE WHERE CONTRACTHEADERID = 77");
  ASSERT_TRUE(row);
  EXPECT_TRUE((*row)[0].IsNull());
  EXPECT_EQ((*row)[1].ToLong(), 0);
  CloseConnection(connection);
  scope.Commit();
}

TEST_F(RowLockReadTest, TheReadSeesWhatTheWriterItWaitedForCommitted) {
  // A writer holds the header's lock and has added line 5; a second
  // transaction that takes the lock reads line 5 once the writer commits,
  // never the highest line from before.
  db::ConnectionPtr writer = database().Connect();
  writer->BeginTrans();
  db::LockRowsForUpdate(*writer, "CONTRACTHEADER", "CONTRACTHEADERID = 1");
  InsertLine(writer, 5);
  std::vector<int32_t> read;
  std::string failure;
  std::thread reader([&] {
    try {
      TransactionScope scope;
      db::ConnectionPtr connection = GetTalvoConnection();
      connection->Execute("UPDATE CONTRACTHEADER SET TITLE = 'reader' WHERE CONTRACTHEADERID = 2");
      read = Highest(*connection);
      CloseConnection(connection);
      scope.Commit();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    db::ClosePooledConnections();
  });
  std::this_thread::yield();
  writer->CommitTrans();
  reader.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(read, (std::vector<int32_t>{5, 1}));
}

TEST_F(RowLockReadTest, BoundWritesAfterAFailureAndAChangedTable) {
  TransactionScope scope;
  db::ConnectionPtr connection = GetTalvoConnection();
  WriteLine(connection, 1, "first");
  WriteLine(connection, 2, "second");
  // The key refuses a twin; the transaction goes on, the same write with
  // another number too.
  EXPECT_THROW(WriteLine(connection, 2, "twin"), Failure);
  WriteLine(connection, 3, "third");
  if (engine() == db::Engine::PostgreSQL) {
    // A column added under the kept statement: it is prepared again.
    connection->ExecuteNative("ALTER TABLE CONTRACTLINE ADD COLUMN TALVO_TEST_EXTRA INTEGER");
    WriteLine(connection, 4, "fourth");
    connection->ExecuteNative("ALTER TABLE CONTRACTLINE DROP COLUMN TALVO_TEST_EXTRA");
    WriteLine(connection, 5, "fifth");
  }
  CloseConnection(connection);
  scope.Commit();
  const int32_t expected = engine() == db::Engine::PostgreSQL ? 5 : 3;
  EXPECT_EQ(CountRows("CONTRACTLINE"), expected);
  EXPECT_EQ(QueryValue("SELECT REMARK FROM CONTRACTLINE WHERE CONTRACTLINEID = 2").ToString(),
            "second");
}

}  // namespace
}  // namespace talvo::testing
