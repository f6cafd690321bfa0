// Connections and the host's transactions: one physical connection per
// transaction, commit and roll back with the votes, autocommit outside, the
// per-thread pool, and concurrent writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/components/component_host.h"
#include "foundation/data_access/connection/session_pool.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

using testing::DatabaseTest;

void InsertLine(int32_t header, int32_t line) {
  db::ConnectionPtr connection = GetTalvoConnection();
  DictionaryPtr values = Dictionary::Create();
  values->Add(Variant("CONTRACTHEADERID"), Variant(header));
  values->Add(Variant("CONTRACTLINEID"), Variant(line));
  InsertTable("CONTRACTLINE", *values, connection);
  CloseConnection(connection);
}

// A component that writes a line and votes with its second argument
// (attribute "supports": it joins its caller's transaction).
class LineWriter : public Component {
 public:
  void Write(int32_t header, int32_t line, bool abort) {
    Guard("TalvoTest.LineWriter.Write", Votes::Yes, [&] {
      InsertLine(header, line);
      if (abort) Raise(err::kUserErrorBase + 2000, "The line is refused");
      VoteComplete();
    });
  }
  const MethodTable& Methods() const override {
    static const MethodTable table = [] {
      MethodTable methods;
      methods.Add<LineWriter>("Write", 3, {"headerId", "lineId", "fail"},
                              [](LineWriter& self, Arguments& args) {
                                self.Write(args[0].ToLong(), args[1].ToLong(), args[2].ToBool());
                                return Variant();
                              });
      return methods;
    }();
    return table;
  }
};

// A component that runs in a transaction of its own ("requires"), writes a
// header line and calls LineWriter for a second one.
class ContractWriter : public Component {
 public:
  void WriteBoth(int32_t header, bool abort_second) {
    Guard("TalvoTest.ContractWriter.WriteBoth", Votes::Yes, [&] {
      InsertLine(header, 1);
      ObjectPtr writer = GetComponent("TalvoTest.LineWriter");
      CallByName(writer, "Write", {Variant(header), Variant(int32_t{2}), Variant(abort_second)});
      VoteComplete();
    });
  }
  const MethodTable& Methods() const override {
    static const MethodTable table = [] {
      MethodTable methods;
      methods.Add<ContractWriter>("WriteBoth", 2, {"headerId", "fail"},
                                  [](ContractWriter& self, Arguments& args) {
                                    self.WriteBoth(args[0].ToLong(), args[1].ToBool());
                                    return Variant();
                                  });
      return methods;
    }();
    return table;
  }
};

class DataAccessTransactions : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto& registry = ComponentRegistry::Instance();
    registry.Register<LineWriter>("TalvoTest.LineWriter", TransactionAttribute::Supports);
    registry.Register<ContractWriter>("TalvoTest.ContractWriter", TransactionAttribute::Requires);
  }
};

TEST_F(DataAccessTransactions, TwoComponentsCommitTogether) {
  ObjectPtr writer = CreateDirect("TalvoTest.ContractWriter");
  CallByName(writer, "WriteBoth", {Variant(int32_t{1}), Variant(false)});
  EXPECT_EQ(CountRows("CONTRACTLINE", "CONTRACTHEADERID = 1"), 2);
}

TEST_F(DataAccessTransactions, OneAbortVoteRollsBackBothComponents) {
  ObjectPtr writer = CreateDirect("TalvoTest.ContractWriter");
  EXPECT_THROW(CallByName(writer, "WriteBoth", {Variant(int32_t{1}), Variant(true)}), Failure);
  EXPECT_EQ(CountRows("CONTRACTLINE"), 0);
}

TEST_F(DataAccessTransactions, AbortVoteInACallerScopeRollsBackEveryWrite) {
  {
    TransactionScope scope;
    ObjectPtr first = GetComponent("TalvoTest.LineWriter");
    ObjectPtr second = GetComponent("TalvoTest.LineWriter");
    CallByName(first, "Write", {Variant(int32_t{5}), Variant(int32_t{1}), Variant(false)});
    EXPECT_THROW(
        CallByName(second, "Write", {Variant(int32_t{5}), Variant(int32_t{2}), Variant(true)}),
        Failure);
    try {
      scope.Commit();
      ADD_FAILURE() << "the commit of a doomed transaction succeeded";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kTransactionAborted);
    }
  }
  EXPECT_EQ(CountRows("CONTRACTLINE"), 0);
}

TEST_F(DataAccessTransactions, ConnectionsOfOneTransactionShareItsWork) {
  TransactionScope scope;
  db::ConnectionPtr first = GetTalvoConnection();
  db::ConnectionPtr second = GetTalvoConnection();
  EXPECT_TRUE(first->enlisted());
  first->Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID) VALUES (1, 1)");
  CloseConnection(first);  // the work stays with the transaction
  EXPECT_EQ(second->Open("SELECT COUNT(*) FROM CONTRACTLINE")->Field(int32_t{0}).ToLong(), 1);
  EXPECT_EQ(CountRows("CONTRACTLINE"), 0);  // not yet visible outside
  scope.Commit();
  EXPECT_EQ(CountRows("CONTRACTLINE"), 1);
  // A handle kept past the end of its transaction cannot write outside it.
  try {
    second->Execute("DELETE FROM CONTRACTLINE");
    ADD_FAILURE() << "a handle wrote after its transaction ended";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), db::kConnectionClosed);
  }
  EXPECT_EQ(CountRows("CONTRACTLINE"), 1);
}

TEST_F(DataAccessTransactions, FailedStatementUndoesOnlyItself) {
  // A refused statement does not spoil the transaction: the caller may
  // report it and go on, on either engine.
  {
    TransactionScope scope;
    db::ConnectionPtr connection = GetTalvoConnection();
    const std::string insert =
        "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID) VALUES (1, ";
    connection->Execute(insert + "1)");
    EXPECT_THROW(connection->Execute(insert + "1)"), Failure);  // the key refuses it
    EXPECT_THROW(connection->Execute("SELECT NOSUCHCOLUMN FROM CONTRACTLINE"), Failure);
    connection->Execute(insert + "2)");
    CloseConnection(connection);
    scope.Commit();
  }
  EXPECT_EQ(CountRows("CONTRACTLINE"), 2);
}

TEST_F(DataAccessTransactions, ScopeLeftWithoutCommitRollsBack) {
  {
    TransactionScope scope;
    InsertLine(1, 1);
  }
  EXPECT_EQ(CountRows("CONTRACTLINE"), 0);
}

TEST_F(DataAccessTransactions, OwnTransactionIsRefusedOnAnEnlistedHandle) {
  TransactionScope scope;
  db::ConnectionPtr connection = GetTalvoConnection();
  EXPECT_THROW(connection->BeginTrans(), Failure);
}

TEST_F(DataAccessTransactions, OutsideATransactionEachStatementCommits) {
  db::ConnectionPtr connection = GetTalvoConnection();
  EXPECT_FALSE(connection->enlisted());
  connection->Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID) VALUES (1, 1)");
  EXPECT_EQ(CountRows("CONTRACTLINE"), 1);
}

TEST_F(DataAccessTransactions, PooledConnectionsAreReusedClean) {
  db::ConnectionPtr connection = GetTalvoConnection();
  connection->Execute("CREATE TEMP TABLE TALVO_POOL_MARK (A INTEGER)");
  connection->BeginTrans();
  connection->Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID) VALUES (1, 1)");
  CloseConnection(connection);  // back to the pool, its open work rolled back
  db::ConnectionPtr again = GetTalvoConnection();
  EXPECT_NO_THROW(again->Execute("SELECT * FROM TALVO_POOL_MARK"));  // the same session
  EXPECT_EQ(CountRows("CONTRACTLINE"), 0);
  again->Execute("DROP TABLE TALVO_POOL_MARK");
}

TEST_F(DataAccessTransactions, ConcurrentWritersLoseNothing) {
  constexpr int kRounds = 25;
  Execute(
      "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) VALUES "
      "(0, 0, 0, 0)");
  auto writer = [&](int32_t thread) {
    for (int32_t round = 1; round <= kRounds; ++round) {
      TransactionScope scope;
      db::ConnectionPtr connection = GetTalvoConnection();
      connection->Execute(
          "UPDATE CONTRACTPRICE SET QUANTITY = QUANTITY + 1 WHERE "
          "CONTRACTHEADERID = 0");
      // Read, then write what was read: safe only when writers are serialised.
      const double price =
          connection->Open("SELECT PRICE FROM CONTRACTPRICE WHERE CONTRACTHEADERID = 0")
              ->Field(int32_t{0})
              .ToDouble();
      connection->Execute("UPDATE CONTRACTPRICE SET PRICE = " + db::SqlDouble(price + 1) +
                          " WHERE CONTRACTHEADERID = 0");
      InsertLine(thread, round);
      CloseConnection(connection);
      scope.Commit();
    }
  };
  std::thread first(writer, 1), second(writer, 2);
  first.join();
  second.join();
  EXPECT_EQ(CountRows("CONTRACTLINE"), 2 * kRounds);
  EXPECT_EQ(QueryValue("SELECT QUANTITY FROM CONTRACTPRICE").ToDouble(), 2.0 * kRounds);
  if (engine() == db::Engine::SQLite) {
    // SQLite transactions take the write lock when they begin, so even a
    // read-then-write loses nothing.  (On PostgreSQL, at read committed, it
    // would: components there write with "SET X = X + n".)
    EXPECT_EQ(QueryValue("SELECT PRICE FROM CONTRACTPRICE").ToDouble(), 2.0 * kRounds);
  }
}

}  // namespace
// A site's cap on connections holds across threads: callers beyond it wait
// for a connection to come back, fail as "all in use" (a timeout, which the
// server answers 503) when none does in time, and go on once one does.
TEST_F(DataAccessTransactions, ConnectionsStayWithinTheSitesCap) {
  database().WriteConfiguration(
      "<section name=\"CONNECTIONS\"><value key=\"LedraConnection_MaxConnections\">2</value>"
      "<value key=\"LedraConnection_ConnectionTimeout\">1</value></section>");
  db::ClosePooledConnections();
  std::atomic<int> holding{0};
  std::atomic<bool> release{false};
  std::atomic<int32_t> refused{0};
  std::atomic<size_t> most_open{0};
  auto holder = [&] {
    {
      TransactionScope scope;
      db::ConnectionPtr connection = GetTalvoConnection();
      connection->Execute("SELECT 1");
      ++holding;
      most_open = std::max(most_open.load(), db::CountSessions().open);
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      CloseConnection(connection);
    }
  };
  std::thread first(holder), second(holder);
  while (holding.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::thread third([&] {
    try {
      db::ConnectionPtr connection = GetTalvoConnection();
      connection->Execute("SELECT 1");
    } catch (const Failure& failure) {
      refused = failure.number();
      EXPECT_NE(failure.description().find("All 2 database connections"), std::string::npos)
          << failure.description();
    }
  });
  third.join();
  EXPECT_EQ(refused.load(), db::kDatabaseTimeout);
  EXPECT_LE(most_open.load(), 2u);

  // A caller that waits while a connection comes back gets it.
  std::thread waiter([&] {
    db::ConnectionPtr connection = GetTalvoConnection();
    EXPECT_NO_THROW(connection->Execute("SELECT 1"));
    CloseConnection(connection);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  release = true;
  first.join();
  second.join();
  waiter.join();
  EXPECT_LE(db::CountSessions().open, 2u);
  db::ClosePooledConnections();
}

}  // namespace talvo
