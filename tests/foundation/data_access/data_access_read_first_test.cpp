// A call's transaction reads without taking the write lock: a lookup
// answers while another connection holds a write transaction open, and a
// transaction that read first still writes safely once it writes.
#include <gtest/gtest.h>

#include "foundation/components/component_host.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "tests/support/effective_price_fixture.h"

namespace talvo::testing {
namespace {

class ReadFirstTest : public EffectivePriceTest {
 protected:
  void SetUp() override {
    EffectivePriceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Header(1, 7);
    Line({.header = 1, .line = 1, .product = Variant(int32_t{100})});
  }

  // A write transaction on a connection of its own, left open: on SQLite
  // it holds the database's write lock until it ends.
  db::ConnectionPtr OpenWriter() {
    db::ConnectionPtr writer = database().Connect();
    writer->BeginTrans();
    writer->Execute("UPDATE CONTRACTLINE SET PRICE = 99 WHERE CONTRACTHEADERID = 1");
    return writer;
  }

  double StoredPrice() { return QueryValue("SELECT PRICE FROM CONTRACTLINE").ToDouble(); }
};

TEST_F(ReadFirstTest, LookupAnswersWhileAnotherWriterHoldsItsTransaction) {
  db::ConnectionPtr writer = OpenWriter();
  {
    // As /call runs it: the lookup in a transaction of the call's own.  The
    // command timeout bounds the wait a write lock would cost.
    TransactionScope scope;
    db::ConnectionPtr connection = GetTalvoConnection();
    connection->set_command_timeout(1);
    DictionaryPtr price = Price({});
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->Item(Variant("PRICE")).ToDouble(), 10.0);  // not the open 99
    EXPECT_EQ(connection->Open("SELECT COUNT(*) FROM CONTRACTLINE")->Field(int32_t{0}).ToLong(), 1);
    scope.Commit();
  }
  writer->CommitTrans();
  EXPECT_EQ(StoredPrice(), 99.0);
}

TEST_F(ReadFirstTest, ATransactionThatReadWritesAfterAnotherWriterCommitted) {
  TransactionScope scope;
  db::ConnectionPtr connection = GetTalvoConnection();
  EXPECT_EQ(connection->Open("SELECT PRICE FROM CONTRACTLINE")->Field(int32_t{0}).ToDouble(), 10.0);
  db::ConnectionPtr writer = OpenWriter();
  writer->CommitTrans();
  // The first write after the read: SQLite cannot upgrade a read snapshot
  // another writer has since passed; the transaction must still write.
  connection->Execute("UPDATE CONTRACTLINE SET QUANTITY = 5 WHERE CONTRACTHEADERID = 1");
  CloseConnection(connection);
  scope.Commit();
  EXPECT_EQ(StoredPrice(), 99.0);
  EXPECT_EQ(QueryValue("SELECT QUANTITY FROM CONTRACTLINE").ToDouble(), 5.0);
}

TEST_F(ReadFirstTest, ARowLockAfterAReadSeesTheLatestCommit) {
  // Read-compute-write under a row lock: what is read after the lock is
  // what the writer before committed, whatever was read before it.
  TransactionScope scope;
  db::ConnectionPtr connection = GetTalvoConnection();
  EXPECT_EQ(connection->Open("SELECT PRICE FROM CONTRACTLINE")->Field(int32_t{0}).ToDouble(), 10.0);
  db::ConnectionPtr writer = OpenWriter();
  writer->CommitTrans();
  db::LockRowsForUpdate(*connection, "CONTRACTLINE", "CONTRACTHEADERID = 1");
  const double price =
      connection->Open("SELECT PRICE FROM CONTRACTLINE")->Field(int32_t{0}).ToDouble();
  EXPECT_EQ(price, 99.0);
  connection->Execute("UPDATE CONTRACTLINE SET PRICE = " + db::SqlDouble(price + 1));
  CloseConnection(connection);
  scope.Commit();
  EXPECT_EQ(StoredPrice(), 100.0);
}

TEST_F(ReadFirstTest, AFailedReadBeforeAnyWriteLeavesTheTransactionUsable) {
  {
    TransactionScope scope;
    db::ConnectionPtr connection = GetTalvoConnection();
    EXPECT_THROW(connection->Open("SELECT NOSUCHCOLUMN FROM CONTRACTLINE"), Failure);
    EXPECT_EQ(connection->Open("SELECT COUNT(*) FROM CONTRACTLINE")->Field(int32_t{0}).ToLong(), 1);
    connection->Execute("UPDATE CONTRACTLINE SET QUANTITY = 3");
    EXPECT_THROW(connection->Open("SELECT NOSUCHCOLUMN FROM CONTRACTLINE"), Failure);
    connection->Execute("UPDATE CONTRACTLINE SET PRICE = 4");  // the first write is kept too
    CloseConnection(connection);
    scope.Commit();
  }
  EXPECT_EQ(QueryValue("SELECT QUANTITY FROM CONTRACTLINE").ToDouble(), 3.0);
  EXPECT_EQ(StoredPrice(), 4.0);
}

TEST_F(ReadFirstTest, AReadOnlyTransactionEndsCleanlyEitherWay) {
  for (bool commit : {true, false}) {
    TransactionScope scope;
    db::ConnectionPtr connection = GetTalvoConnection();
    EXPECT_EQ(connection->Open("SELECT COUNT(*) FROM CONTRACTLINE")->Field(int32_t{0}).ToLong(), 1);
    CloseConnection(connection);
    if (commit) scope.Commit();
  }
  // Neither left a lock or a transaction behind on the pooled session.
  db::ConnectionPtr writer = OpenWriter();
  writer->CommitTrans();
  EXPECT_EQ(StoredPrice(), 99.0);
}

}  // namespace
}  // namespace talvo::testing
