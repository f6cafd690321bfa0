// Deleting contracts: which statuses may go, what a reference elsewhere in
// the suite keeps, everything that hangs on a deleted contract, hostile
// identifiers, and a delete that fails at its last statement.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/data_access/sql_literals.h"
#include "tests/support/caught_failure.h"
#include "tests/support/contract_documents_fixture.h"

namespace talvo {
namespace {

constexpr int32_t kStatusDoesNotAllow = -2147218965;

class ContractDeleteTest : public testing::ContractDocumentsTest {
 protected:
  // A contract in `status` with a line and everything that can hang on it:
  // tiers, a schedule, user data, a result, a header and a line
  // attachment, and an open alert.
  int32_t FullContract(int32_t status) {
    const int32_t header = NewHeader({{"TITLE", Variant("Frame")}});
    const std::string h = std::to_string(header);
    Execute("UPDATE CONTRACTHEADER SET HEADERSTATUS = " + std::to_string(status) +
            " WHERE CONTRACTHEADERID = " + h);
    Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINESTATUS) VALUES (" + h +
            ", 1, " + std::to_string(status) + ")");
    Execute(
        "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) VALUES (" +
        h + ", 1, 10, 2)");
    Execute(
        "INSERT INTO CONTRACTDISCOUNT (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, DISCPERC, "
        "DISCAMOUNT) VALUES (" +
        h + ", 1, 10, 2, 0)");
    Execute(
        "INSERT INTO CONTRACTDELSCHEDULE (CONTRACTHEADERID, CONTRACTLINEID, DELIVERYDATE, "
        "QUANTITY) VALUES (" +
        h + ", 1, " + db::SqlDate(DateTime::FromParts(2027, 2, 1)) + ", 4)");
    Execute(
        "INSERT INTO CONTRACTUSERDATA (CONTRACTHEADERID, CONTRACTLINEID, ATTRIBUTECODE, VALUE) "
        "VALUES (" +
        h + ", 1, 'COLOUR', 'red')");
    Execute("INSERT INTO CONTRACTRESULT (CONTRACTHEADERID, CONTRACTLINEID) VALUES (" + h + ", 1)");
    Upload(testing::kContractDocument, header, "terms.pdf", "terms");
    Upload(testing::kContractDocument, header, "drawing.pdf", "drawing", 1);
    Execute("INSERT INTO ALERT (ALERTTYPE, DOCUMENTHEADERID, RECEIVERID, EXPIRED) VALUES (10, '" +
            h + "', 'anna', 0)");
    return header;
  }
  Variant Delete(const Variant& ids, Variant& errors) {
    VariantList args{ids, errors};
    const Variant result = contract_->Invoke("DeleteHeader", args);
    errors = args[1];
    return result;
  }
  int32_t Owned(int32_t header) {
    const std::string of = "CONTRACTHEADERID = " + std::to_string(header);
    int32_t rows = 0;
    for (const char* table : {"CONTRACTHEADER", "CONTRACTLINE", "CONTRACTPRICE", "CONTRACTDISCOUNT",
                              "CONTRACTDELSCHEDULE", "CONTRACTUSERDATA", "CONTRACTRESULT"}) {
      rows += CountRows(table, of);
    }
    return rows +
           CountRows("ATTACHMENT", "OBJECTTYPE = 6 AND HEADERID = " + std::to_string(header));
  }
  int32_t OpenAlerts(int32_t header) {
    return CountRows("ALERT",
                     "EXPIRED = 0 AND DOCUMENTHEADERID = '" + std::to_string(header) + "'");
  }
};

// A draft and a rejected contract go with everything they own; an active
// one and a missing one are reported; a draft the suite still refers to
// is kept without a report.
TEST_F(ContractDeleteTest, AMixedBatchDeletesOnlyWhatMayGo) {
  const int32_t draft = FullContract(5);
  const int32_t active = FullContract(25);
  const int32_t referred = FullContract(5);
  const int32_t rejected = FullContract(15);
  Execute(
      "INSERT INTO SUITEREFERENCE (REFERREDTABLE, KEYVALUE, REFERRINGMODULE) VALUES "
      "('CONTRACTHEADER', '" +
      std::to_string(referred) + "', 'Pellam.PurchaseOrder')");
  const int32_t owned = Owned(active);
  ASSERT_EQ(owned, 9);

  Variant errors;
  const Variant deleted =
      Delete(Variant(SafeArray::FromList({Variant(draft), Variant(active), Variant(referred),
                                          Variant(rejected), Variant(4711)})),
             errors);
  std::vector<int32_t> ids;
  for (const Variant& id : deleted.AsArray().elements()) ids.push_back(id.ToLong());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{draft, rejected}));

  const DictionaryPtr report = errors.AsDictionary();
  EXPECT_EQ(report->Count(), 2);
  EXPECT_EQ(report->Item(Variant(active)).ToLong(), kStatusDoesNotAllow);
  EXPECT_EQ(report->Item(Variant(4711)).ToLong(), kStatusDoesNotAllow);
  EXPECT_FALSE(report->Exists(Variant(referred)));

  for (int32_t gone : {draft, rejected}) {
    EXPECT_EQ(Owned(gone), 0) << gone;
    EXPECT_EQ(OpenAlerts(gone), 0) << gone;
  }
  for (int32_t kept : {active, referred}) {
    EXPECT_EQ(Owned(kept), owned) << kept;
    EXPECT_EQ(OpenAlerts(kept), 1) << kept;
  }
  // The deleted contracts' files are gone with the commit; the others stay.
  EXPECT_EQ(ContractFiles(), 4);
}

// Identifiers are whole numbers before any SQL is built: text that would
// widen the statement fails the call, and an identifier given twice is
// deleted once.
TEST_F(ContractDeleteTest, IdentifiersAreNumbersCountedOnce) {
  const int32_t draft = FullContract(5);
  const int32_t other = FullContract(5);
  Variant errors;
  EXPECT_NE(testing::CaughtFailure([&] {
              Delete(Variant(SafeArray::FromList({Variant(std::to_string(draft) + ") OR (1=1")})),
                     errors);
            }).number(),
            0);
  EXPECT_EQ(CountRows("CONTRACTHEADER"), 2);

  const Variant deleted =
      Delete(Variant(SafeArray::FromList({Variant(draft), Variant(draft)})), errors);
  ASSERT_EQ(deleted.AsArray().Length(), 1);
  EXPECT_EQ(deleted.AsArray().At(0).ToLong(), draft);
  EXPECT_EQ(Owned(other), 9);
}

TEST_F(ContractDeleteTest, NothingDeletableGivesEmpty) {
  const int32_t active = FullContract(25);
  Variant errors;
  EXPECT_TRUE(Delete(Variant(SafeArray::FromList({Variant(active)})), errors).IsEmpty());
  EXPECT_EQ(errors.AsDictionary()->Item(Variant(active)).ToLong(), kStatusDoesNotAllow);
}

// The header row goes last; refused there, the whole delete rolls back:
// rows, attachment rows, files and alerts are all still there.
TEST_F(ContractDeleteTest, AFailingLastStatementLeavesTheContractWhole) {
  const int32_t draft = FullContract(5);
  const int32_t other = FullContract(5);
  RefuseWrite("CONTRACTHEADER", "DELETE", "OLD.CONTRACTHEADERID = " + std::to_string(other));
  const auto before = Census();
  Variant errors;
  EXPECT_NE(testing::CaughtFailure([&] {
              Delete(Variant(SafeArray::FromList({Variant(draft), Variant(other)})), errors);
            }).number(),
            0);
  EXPECT_EQ(Census(), before);
  EXPECT_EQ(OpenAlerts(draft), 1);
  EXPECT_EQ(OpenAlerts(other), 1);
}

// With the tendering product installed the deleted contracts' routing goes
// too, and comes back with everything else when the delete fails.
TEST_F(ContractDeleteTest, WithTheTenderingProductTheRoutingGoesToo) {
  database().WriteConfiguration("<installDir>" + Install().string() +
                                "</installDir><application key=\"Norde\"/>");
  const int32_t draft = FullContract(5);
  const int32_t kept = FullContract(5);
  const int32_t refused = FullContract(15);
  for (int32_t header : {draft, kept, refused}) {
    Execute("INSERT INTO NORDEROUTING (DOCUMENTTYPE, DOCUMENTID, STEPNO, USERID) VALUES (2, " +
            std::to_string(header) + ", 1, 'anna')");
  }
  auto routes = [&](int32_t header) {
    return CountRows("NORDEROUTING", "DOCUMENTTYPE = 2 AND DOCUMENTID = " + std::to_string(header));
  };
  Variant errors;
  Delete(Variant(SafeArray::FromList({Variant(draft)})), errors);
  EXPECT_EQ(Owned(draft), 0);
  EXPECT_EQ(routes(draft), 0);
  EXPECT_EQ(routes(kept), 1);

  RefuseWrite("CONTRACTHEADER", "DELETE", "OLD.CONTRACTHEADERID = " + std::to_string(refused));
  EXPECT_NE(testing::CaughtFailure([&] {
              Delete(Variant(SafeArray::FromList({Variant(kept), Variant(refused)})), errors);
            }).number(),
            0);
  EXPECT_EQ(routes(kept), 1);
  EXPECT_EQ(routes(refused), 1);
  EXPECT_EQ(Owned(kept), 9);
}

}  // namespace
}  // namespace talvo
