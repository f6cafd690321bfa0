// Terminating lines and writing line statuses (TalvoContractMTS.ContractLine)
// on both engines.
#include <string>
#include <vector>

#include "tests/support/line_status_fixture.h"

namespace talvo::testing {
namespace {

class LineStatusChangeTest : public LineStatusTest {};

TEST_F(LineStatusChangeTest, TerminatesApprovedAndActiveLinesReportingTheOthers) {
  const int32_t header = Contract(7);
  const std::vector<int32_t> statuses{kDraft, kRejected, kApproved, kActive, kTerminated};
  for (size_t i = 0; i < statuses.size(); ++i) {
    LineSpec line;
    line.status = statuses[i];
    Line(header, static_cast<int32_t>(i + 1), line);
  }
  auto callers = Dictionary::Create();
  callers->Add(Variant(int32_t{42}), Variant(int32_t{1}));
  const BatchOutcome outcome =
      Batch("TerminateContractLines", header, Ids({1, 2, 3, 4, 5, 4, 77}), Variant(callers));
  EXPECT_EQ(outcome.processed, (std::vector<int32_t>{3, 4}));
  // Refusals come in a fresh dictionary.
  EXPECT_EQ(outcome.error_numbers,
            (std::map<int32_t, int32_t>{
                {1, kNotInStatus}, {2, kNotInStatus}, {5, kNotInStatus}, {77, kNotInStatus}}));
  const std::vector<int32_t> after{kDraft, kRejected, kTerminated, kTerminated, kTerminated};
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(Status(header, static_cast<int32_t>(i + 1)), after[i]) << i + 1;
  }
  // Nothing to terminate: Empty, everything reported.
  const BatchOutcome none = Batch("TerminateContractLines", header, Ids({3}));
  EXPECT_TRUE(none.empty_result);
  EXPECT_EQ(none.error_numbers, (std::map<int32_t, int32_t>{{3, kNotInStatus}}));
}

TEST_F(LineStatusChangeTest, ChangeLineStatusOverHeadersAndLines) {
  const int32_t first = Contract(7), second = Contract(7), untouched = Contract(7);
  for (int32_t header : {first, second, untouched}) {
    for (int32_t line = 1; line <= 3; ++line) Line(header, line, LineSpec{});
  }
  // Chosen lines of two contracts.
  CallByName(lines_, "ChangeLineStatus",
             {Array({Variant(first), Variant(second)}), Variant(int32_t{kRejected}),
              Array({Variant(int32_t{1}), Variant("3"), Variant(int32_t{1})})});
  for (int32_t header : {first, second}) {
    EXPECT_EQ(Status(header, 1), kRejected);
    EXPECT_EQ(Status(header, 2), kApproved);
    EXPECT_EQ(Status(header, 3), kRejected);
  }
  // Every line of one contract, its id given alone.
  CallByName(lines_, "ChangeLineStatus", {Variant(first), Variant(int32_t{kDraft})});
  for (int32_t line = 1; line <= 3; ++line) {
    EXPECT_EQ(Status(first, line), kDraft);
    EXPECT_EQ(Status(untouched, line), kApproved);
  }
  // Unknown identifiers change nothing and are no failure.
  CallByName(lines_, "ChangeLineStatus",
             {Array({Variant(int32_t{9999})}), Variant(int32_t{kActive})});
  EXPECT_EQ(CountRows("CONTRACTLINE", "LINESTATUS = 25"), 0);
  // A list that lost its elements is refused.
  EXPECT_NE(NumberOf([&] {
              CallByName(lines_, "ChangeLineStatus", {Array({}), Variant(int32_t{kActive})});
            }),
            0);
}

}  // namespace
}  // namespace talvo::testing
