// Record sets on both engines: cursor rules, fields, writing rows back at
// once and in batches, detaching, filters and calls by name.
#include <gtest/gtest.h>

#include "foundation/data_access/database_error.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"
#include "tests/support/test_database.h"

namespace talvo::db {
namespace {

using testing::DatabaseTest;

template <class Body>
int32_t FailureNumber(Body&& body) {
  try {
    body();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

class DataAccessRecordset : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    connection_ = Connect();
  }
  void TearDown() override {
    CloseConnection(connection_);
    DatabaseTest::TearDown();
  }
  void AddLines(int32_t header, int32_t count) {
    for (int32_t line = 1; line <= count; ++line) {
      Execute(
          "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, PRICE, ADMINOFFICE) "
          "VALUES (" +
          std::to_string(header) + "," + std::to_string(line) + "," + std::to_string(line * 10) +
          "," + (line % 2 ? "NULL" : "'North'") + ")");
    }
  }
  RecordsetPtr Open(const std::string& sql, LockType lock = LockType::ReadOnly,
                    int32_t max_records = 0) {
    return connection_->Open(sql, CursorType::Static, lock, max_records);
  }
  ConnectionPtr connection_;
};

TEST_F(DataAccessRecordset, EmptySetIsBothBeforeAndAfter) {
  RecordsetPtr rows = Open("SELECT * FROM CONTRACTLINE");
  EXPECT_TRUE(rows->IsBOF());
  EXPECT_TRUE(rows->IsEOF());
  EXPECT_EQ(rows->RecordCount(), 0);
  EXPECT_EQ(FailureNumber([&] { rows->MoveNext(); }), rs::kNoCurrentRecord);
  EXPECT_EQ(FailureNumber([&] { rows->Field("PRICE"); }), rs::kNoCurrentRecord);
  EXPECT_GT(rows->FieldCount(), 40);  // the columns are known without rows
}

TEST_F(DataAccessRecordset, MovesThroughRows) {
  AddLines(1, 3);
  RecordsetPtr rows = connection_->Open(
      "SELECT CONTRACTLINEID FROM CONTRACTLINE ORDER BY CONTRACTLINEID");  // forward-only
  EXPECT_EQ(rows->RecordCount(), 3);
  EXPECT_FALSE(rows->IsBOF());
  EXPECT_EQ(rows->Field("CONTRACTLINEID").ToLong(), 1);
  rows->MoveNext();
  rows->MoveNext();
  EXPECT_EQ(rows->Field(int32_t{0}).ToLong(), 3);
  rows->MoveNext();
  EXPECT_TRUE(rows->IsEOF());
  EXPECT_EQ(FailureNumber([&] { rows->MoveNext(); }), rs::kNoCurrentRecord);
  rows->MovePrevious();
  EXPECT_EQ(rows->Field(int32_t{0}).ToLong(), 3);
  rows->MoveFirst();
  rows->MovePrevious();
  EXPECT_TRUE(rows->IsBOF());
  rows->MoveLast();
  EXPECT_EQ(rows->Field(int32_t{0}).ToLong(), 3);
}

TEST_F(DataAccessRecordset, MaxRecordsLimitsTheRowsRead) {
  AddLines(1, 5);
  EXPECT_EQ(Open("SELECT * FROM CONTRACTLINE", LockType::ReadOnly, 2)->RecordCount(), 2);
}

TEST_F(DataAccessRecordset, UnknownFieldIsNotInTheCollection) {
  AddLines(1, 1);
  RecordsetPtr rows = Open("SELECT PRICE FROM CONTRACTLINE");
  try {
    rows->Field("NOSUCHCOLUMN");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), -2146825023);
    EXPECT_EQ(failure.description(),
              "Item cannot be found in the collection corresponding to the requested name or "
              "ordinal.");
  }
  EXPECT_EQ(FailureNumber([&] { rows->Field(int32_t{5}); }), -2146825023);
  EXPECT_EQ(rows->Field("price").ToDouble(), 10.0);
}

TEST_F(DataAccessRecordset, ReadOnlySetRefusesChanges) {
  AddLines(1, 1);
  RecordsetPtr rows = Open("SELECT PRICE FROM CONTRACTLINE");
  EXPECT_EQ(FailureNumber([&] { rows->SetField("PRICE", Variant(1.0)); }), rs::kNotUpdatable);
  EXPECT_EQ(FailureNumber([&] { rows->AddNew(); }), rs::kNotUpdatable);
}

TEST_F(DataAccessRecordset, AddNewWritesAtOnceAndReadsTheIdentityBack) {
  RecordsetPtr header =
      Open("SELECT * FROM CONTRACTHEADER WHERE CONTRACTHEADERID IS NULL", LockType::Optimistic);
  header->AddNew();
  header->SetField("TITLE", Variant("Frame contract"));
  header->SetField("EFFECTIVEDATE", Variant(DateTime::FromParts(2024, 1, 15)));
  header->SetField("AUTHORISEALLBUYERS", Variant(true));
  header->Update();
  const Variant id = header->Field("CONTRACTHEADERID");
  ASSERT_EQ(id.type(), VarType::Long);
  EXPECT_GT(id.ToLong(), 0);
  EXPECT_EQ(header->Field("HEADERSTATUS").ToLong(), 5);  // the default, read back
  EXPECT_EQ(header->Field("EFFECTIVEDATE").type(), VarType::Date);
  EXPECT_EQ(CountRows("CONTRACTHEADER", "CONTRACTHEADERID = " + id.ToString() +
                                            " AND AUTHORISEALLBUYERS = 1 AND TITLE = 'Frame "
                                            "contract'"),
            1);
  // A second row gets the next identity.
  header->AddNew();
  header->SetField("TITLE", Variant("Second"));
  header->Update();
  EXPECT_GT(header->Field("CONTRACTHEADERID").ToLong(), id.ToLong());
}

TEST_F(DataAccessRecordset, UpdateChangesTheRowAtOnce) {
  AddLines(1, 2);
  RecordsetPtr rows =
      Open("SELECT PRICE FROM CONTRACTLINE WHERE CONTRACTLINEID = 2", LockType::Optimistic);
  rows->SetField("PRICE", Variant("99.5"));  // text converts as the column's type demands
  EXPECT_TRUE(rows->EditPending());
  rows->Update();
  EXPECT_FALSE(rows->EditPending());
  EXPECT_EQ(rows->Field("PRICE").type(), VarType::Double);
  EXPECT_EQ(QueryValue("SELECT PRICE FROM CONTRACTLINE WHERE CONTRACTLINEID = 2").ToDouble(), 99.5);
  EXPECT_EQ(QueryValue("SELECT PRICE FROM CONTRACTLINE WHERE CONTRACTLINEID = 1").ToDouble(), 10.0);
}

TEST_F(DataAccessRecordset, MovingSavesTheEditInProgress) {
  AddLines(1, 2);
  RecordsetPtr rows = Open(
      "SELECT CONTRACTLINEID, PRICE FROM CONTRACTLINE ORDER BY "
      "CONTRACTLINEID",
      LockType::Optimistic);
  rows->SetField("PRICE", Variant(1.5));
  rows->MoveNext();
  EXPECT_EQ(QueryValue("SELECT PRICE FROM CONTRACTLINE WHERE CONTRACTLINEID = 1").ToDouble(), 1.5);
}

TEST_F(DataAccessRecordset, BatchOfDetachedRowsIsWrittenInOneGo) {
  RecordsetPtr prices = Open("SELECT * FROM CONTRACTPRICE WHERE 0=1", LockType::BatchOptimistic);
  prices->Detach();
  CloseConnection(connection_);
  for (int32_t i = 1; i <= 3; ++i) {
    prices->AddNew();
    prices->SetField("CONTRACTHEADERID", Variant(int32_t{4}));
    prices->SetField("CONTRACTLINEID", Variant(int32_t{1}));
    prices->SetField("QUANTITY", Variant(i * 10.0));
    prices->SetField("PRICE", Variant(2.5 - i));
    prices->Update();  // pending until the batch
  }
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 0);
  EXPECT_EQ(FailureNumber([&] { prices->UpdateBatch(); }), rs::kNotAllowed);  // detached
  connection_ = Connect();
  prices->Attach(connection_);
  prices->UpdateBatch();
  EXPECT_EQ(CountRows("CONTRACTPRICE", "CONTRACTHEADERID = 4"), 3);
  EXPECT_EQ(QueryValue("SELECT SUM(PRICE) FROM CONTRACTPRICE").ToDouble(), 1.5);
}

TEST_F(DataAccessRecordset, FailedBatchWritesNothingAndStaysPending) {
  AddLines(1, 1);
  RecordsetPtr lines = Open("SELECT * FROM CONTRACTLINE WHERE 0=1", LockType::BatchOptimistic);
  for (int32_t line : {2, 1}) {  // line 1 exists already: the key refuses it
    lines->AddNew();
    lines->SetField("CONTRACTHEADERID", Variant(int32_t{1}));
    lines->SetField("CONTRACTLINEID", Variant(line));
  }
  EXPECT_EQ(FailureNumber([&] { lines->UpdateBatch(); }), kDatabaseStatementError);
  EXPECT_EQ(CountRows("CONTRACTLINE"), 1);
  lines->MoveFirst();
  lines->SetField("CONTRACTLINEID", Variant(int32_t{3}));
  lines->MoveNext();
  lines->SetField("CONTRACTLINEID", Variant(int32_t{4}));
  lines->UpdateBatch();
  EXPECT_EQ(CountRows("CONTRACTLINE"), 3);
}

// A reader that hands a read-only row on takes its values without copying
// them; a writable set keeps its row (and never hands out the key it read
// along for writing).
TEST_F(DataAccessRecordset, TakenValuesLeaveReadOnlyRowsEmptyAndWritableRowsWhole) {
  AddLines(1, 2);
  const std::string sql =
      "SELECT CONTRACTLINEID, ADMINOFFICE FROM CONTRACTLINE WHERE CONTRACTHEADERID = 1 "
      "ORDER BY CONTRACTLINEID DESC";
  RecordsetPtr read_only = Open(sql);
  std::vector<Variant> taken = read_only->TakeValues();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].ToLong(), 2);
  EXPECT_EQ(taken[1].ToString(), "North");
  EXPECT_TRUE(read_only->Field(int32_t{0}).IsEmpty());
  read_only->MoveNext();
  EXPECT_EQ(read_only->TakeValues()[0].ToLong(), 1);  // the next row is whole

  RecordsetPtr writable = Open(sql, LockType::BatchOptimistic);
  taken = writable->TakeValues();
  ASSERT_EQ(taken.size(), 2u);  // the fields only
  EXPECT_EQ(taken[0].ToLong(), 2);
  EXPECT_EQ(writable->Field("ADMINOFFICE").ToString(), "North");
}

TEST_F(DataAccessRecordset, RowsAreFoundByTheirKeyEvenWhenItWasNotSelected) {
  AddLines(1, 2);
  AddLines(2, 2);  // the same line numbers under another header
  RecordsetPtr rows =
      Open("SELECT PRICE FROM CONTRACTLINE WHERE CONTRACTHEADERID = 1", LockType::BatchOptimistic);
  EXPECT_EQ(rows->FieldCount(), 1);  // the key read along is not a field
  rows->Detach();
  for (; !rows->IsEOF(); rows->MoveNext()) rows->SetField("PRICE", Variant(0.0));
  rows->Attach(connection_);
  rows->UpdateBatch();
  EXPECT_EQ(CountRows("CONTRACTLINE", "PRICE = 0"), 2);
  EXPECT_EQ(CountRows("CONTRACTLINE", "CONTRACTHEADERID = 2 AND PRICE > 0"), 2);
}

TEST_F(DataAccessRecordset, RowChangedAwayCannotBeLocated) {
  AddLines(1, 1);
  RecordsetPtr rows = Open("SELECT PRICE FROM CONTRACTLINE", LockType::Optimistic);
  Execute("DELETE FROM CONTRACTLINE");
  rows->SetField("PRICE", Variant(1.0));
  EXPECT_EQ(FailureNumber([&] { rows->Update(); }), kRowCannotBeLocated);
}

TEST_F(DataAccessRecordset, CancelUpdateAndCancelBatchForgetChanges) {
  AddLines(1, 2);
  RecordsetPtr rows = Open("SELECT CONTRACTLINEID, PRICE FROM CONTRACTLINE ORDER BY CONTRACTLINEID",
                           LockType::BatchOptimistic);
  rows->SetField("PRICE", Variant(1.0));
  rows->CancelUpdate();
  EXPECT_EQ(rows->Field("PRICE").ToDouble(), 10.0);
  rows->AddNew();
  rows->CancelUpdate();
  EXPECT_EQ(rows->RecordCount(), 2);
  rows->MoveFirst();
  rows->SetField("PRICE", Variant(2.0));
  rows->AddNew();
  rows->SetField("CONTRACTLINEID", Variant(int32_t{9}));
  rows->CancelBatch();
  EXPECT_EQ(rows->RecordCount(), 2);
  rows->MoveFirst();
  EXPECT_EQ(rows->Field("PRICE").ToDouble(), 10.0);
  rows->UpdateBatch();  // nothing pending
  EXPECT_EQ(CountRows("CONTRACTLINE"), 2);
}

TEST_F(DataAccessRecordset, UnconvertibleValueFailsBeforeTheBatch) {
  AddLines(1, 2);
  RecordsetPtr rows = Open("SELECT QUANTITY FROM CONTRACTLINE", LockType::BatchOptimistic);
  rows->SetField("QUANTITY", Variant(3.0));
  rows->MoveNext();
  EXPECT_EQ(FailureNumber([&] { rows->SetField("QUANTITY", Variant("three")); }),
            err::kTypeMismatch);
  EXPECT_EQ(CountRows("CONTRACTLINE", "QUANTITY = 3"), 0);
}

TEST_F(DataAccessRecordset, FilterRestrictsTheVisibleRows) {
  AddLines(1, 4);  // lines 2 and 4 have ADMINOFFICE 'North'
  RecordsetPtr rows = Open(
      "SELECT CONTRACTLINEID, PRICE, ADMINOFFICE FROM CONTRACTLINE ORDER "
      "BY CONTRACTLINEID");
  const std::pair<const char*, int32_t> cases[] = {
      {"ADMINOFFICE = NULL", 2},
      {"ADMINOFFICE = 'north'", 2},
      {"(CONTRACTLINEID = 1 AND ADMINOFFICE = NULL) OR (CONTRACTLINEID = 4 AND ADMINOFFICE = "
       "'North')",
       2},
      {"PRICE >= 20 AND PRICE < 40", 2},
      {"ADMINOFFICE LIKE 'No*'", 2},
      {"CONTRACTLINEID = 7", 0},
      {"", 4},
  };
  for (const auto& [criteria, count] : cases) {
    rows->SetFilter(criteria);
    EXPECT_EQ(rows->RecordCount(), count) << criteria;
  }
  rows->SetFilter("ADMINOFFICE <> NULL");
  EXPECT_EQ(rows->Field("CONTRACTLINEID").ToLong(), 2);  // on the first visible row
  rows->MoveNext();
  EXPECT_EQ(rows->Field("CONTRACTLINEID").ToLong(), 4);
  EXPECT_EQ(FailureNumber([&] { rows->SetFilter("NOSUCH = 1"); }), rs::kBadArguments);
}

TEST_F(DataAccessRecordset, GetRowsGivesFieldByRow) {
  AddLines(1, 3);
  RecordsetPtr rows =
      Open("SELECT CONTRACTLINEID, PRICE FROM CONTRACTLINE ORDER BY CONTRACTLINEID");
  rows->MoveNext();
  SafeArray table = rows->GetRows();
  EXPECT_EQ(table.UBound(1), 1);
  EXPECT_EQ(table.UBound(2), 1);
  EXPECT_EQ(table.At(0, 0).ToLong(), 2);
  EXPECT_EQ(table.At(1, 1).ToDouble(), 30.0);
  EXPECT_TRUE(rows->IsEOF());
}

TEST_F(DataAccessRecordset, CallsByName) {
  AddLines(1, 2);
  Variant set(Open("SELECT CONTRACTLINEID, PRICE FROM CONTRACTLINE ORDER BY CONTRACTLINEID",
                   LockType::Optimistic));
  ObjectPtr object = set.AsObject();
  auto call = [&](const char* name, VariantList args = {}) { return object->Invoke(name, args); };
  EXPECT_EQ(call("RecordCount").ToLong(), 2);
  EXPECT_FALSE(call("EOF").ToBool());
  EXPECT_EQ(call("Fields", {Variant("CONTRACTLINEID")}).ToLong(), 1);
  EXPECT_EQ(call("Fields", {Variant(int32_t{1})}).ToDouble(), 10.0);
  call("Fields", {Variant("PRICE"), Variant(7.0)});
  call("Update");
  call("MoveNext");
  call("MoveNext");
  EXPECT_TRUE(call("EOF").ToBool());
  call("Filter", {Variant("CONTRACTLINEID = 2")});
  EXPECT_EQ(call("RecordCount").ToLong(), 1);
  call("Close");
  EXPECT_EQ(call("State").ToLong(), 0);
  EXPECT_EQ(QueryValue("SELECT PRICE FROM CONTRACTLINE WHERE CONTRACTLINEID = 1").ToDouble(), 7.0);
}

TEST_F(DataAccessRecordset, ClosedSetRefusesWork) {
  RecordsetPtr rows = Open("SELECT * FROM CONTRACTLINE");
  rows->Close();
  EXPECT_FALSE(rows->IsOpen());
  EXPECT_EQ(FailureNumber([&] { rows->IsEOF(); }), rs::kObjectClosed);
}

}  // namespace
}  // namespace talvo::db
