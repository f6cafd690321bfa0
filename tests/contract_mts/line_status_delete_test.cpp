// Deleting contract lines (TalvoContractMTS.ContractLine) on both engines:
// only lines in a status that allows it, each with everything that hangs
// on it, in the caller's transaction.
#include <string>
#include <vector>

#include "foundation/components/object_context.h"
#include "tests/support/line_status_fixture.h"

namespace talvo::testing {
namespace {

class LineDeleteTest : public LineStatusTest {
 protected:
  // One row in every table that hangs on a line.
  void Dependents(int32_t header, int32_t line) {
    const std::string key = std::to_string(header) + "," + std::to_string(line);
    Execute(
        "INSERT INTO CONTRACTUSERDATA (CONTRACTHEADERID, CONTRACTLINEID, ATTRIBUTECODE) VALUES (" +
        key + ",'A')");
    Execute(
        "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) VALUES (" +
        key + ",1,2)");
    Execute("INSERT INTO CONTRACTDISCOUNT (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY) VALUES (" +
            key + ",1)");
    Execute(
        "INSERT INTO CONTRACTDELSCHEDULE (CONTRACTHEADERID, CONTRACTLINEID, DELIVERYDATE, "
        "QUANTITY) VALUES (" +
        key + "," + db::SqlDate(DateTime::FromParts(2026, 5, 1)) + ",1)");
    Execute(
        "INSERT INTO CONTRACTRESULT (CONTRACTHEADERID, CONTRACTLINEID, PLANTCODE, RESULTTYPE, "
        "CALLEDAMOUNT) VALUES (" +
        key + ",'P1',1,500)");
  }
  int32_t DependentRows(int32_t header, int32_t line) {
    const std::string where = "CONTRACTHEADERID = " + std::to_string(header) +
                              " AND CONTRACTLINEID = " + std::to_string(line);
    int32_t rows = 0;
    for (const char* table : {"CONTRACTUSERDATA", "CONTRACTPRICE", "CONTRACTDISCOUNT",
                              "CONTRACTDELSCHEDULE", "CONTRACTRESULT"}) {
      rows += CountRows(table, where);
    }
    return rows;
  }
};

TEST_F(LineDeleteTest, DeletesDraftRejectedAndTerminatedLinesWithWhatHangsOnThem) {
  const int32_t header = Contract(7), other = Contract(7);
  const std::vector<int32_t> statuses{kDraft, kRejected, kApproved, kActive, kTerminated};
  for (size_t i = 0; i < statuses.size(); ++i) {
    LineSpec line;
    line.status = statuses[i];
    const int32_t id = static_cast<int32_t>(i + 1);
    Line(header, id, line);
    Dependents(header, id);
  }
  // The same line number under another contract is not touched.
  Line(other, 1, LineSpec{.status = kDraft});
  Dependents(other, 1);

  const BatchOutcome outcome = Batch("DeleteLines", header, Ids({1, 2, 3, 4, 5, 2}));
  EXPECT_EQ(outcome.processed.size(), 3u);
  EXPECT_EQ(outcome.error_numbers,
            (std::map<int32_t, int32_t>{{3, kNotInStatus}, {4, kNotInStatus}}));
  for (int32_t line : {1, 2, 5}) {
    EXPECT_EQ(Status(header, line), 0) << line;
    EXPECT_EQ(DependentRows(header, line), 0) << line;
  }
  for (int32_t line : {3, 4}) {
    EXPECT_NE(Status(header, line), 0) << line;
    EXPECT_EQ(DependentRows(header, line), 5) << line;
  }
  EXPECT_EQ(DependentRows(other, 1), 5);
  // A line number given again starts without the old figures.
  Line(header, 1, LineSpec{.status = kDraft});
  EXPECT_EQ(DependentRows(header, 1), 0);
}

// Attachments go through the attachment component, line by line: the
// deleted line's rows go, those of a kept line of the same contract stay.
TEST_F(LineDeleteTest, DeletedLinesTakeTheirAttachmentsOnly) {
  const int32_t header = Contract(7);
  Line(header, 1, LineSpec{.status = kDraft});
  Line(header, 2, LineSpec{.status = kActive});
  for (int32_t line : {1, 2}) {
    Execute("INSERT INTO ATTACHMENT (OBJECTTYPE, HEADERID, LINEID, FILENAME) VALUES (6, " +
            std::to_string(header) + ", " + std::to_string(line) + ", 'spec" +
            std::to_string(line) + ".pdf')");
  }
  Batch("DeleteLines", header, Ids({1, 2}));
  const std::string of_header = "OBJECTTYPE = 6 AND HEADERID = " + std::to_string(header);
  EXPECT_EQ(CountRows("ATTACHMENT", of_header + " AND LINEID = 1"), 0);
  EXPECT_EQ(CountRows("ATTACHMENT", of_header + " AND LINEID = 2"), 1);
}

TEST_F(LineDeleteTest, RolledBackDeleteKeepsEverything) {
  const int32_t header = Contract(7);
  Line(header, 1, LineSpec{.status = kRejected});
  Dependents(header, 1);
  {
    TransactionScope scope;
    ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
    VariantList args{Variant(header), Ids({1}), Variant()};
    lines->Invoke("DeleteLines", args);
    // The scope ends without commit.
  }
  EXPECT_EQ(Status(header, 1), kRejected);
  EXPECT_EQ(DependentRows(header, 1), 5);
}

}  // namespace
}  // namespace talvo::testing
