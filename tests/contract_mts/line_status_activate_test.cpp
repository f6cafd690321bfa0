// Activating contract lines (TalvoContractMTS.ContractLine) on both
// engines: the overlap rule over business identity and validity windows,
// mixed batches reported in ErrorDocuments, and the expiry alerts.
#include <string>
#include <vector>

#include "tests/support/line_status_fixture.h"

namespace talvo::testing {
namespace {

// Adds nothing to LineStatusTest; the activation cases only share its helpers under one suite
// name.
class LineActivationTest : public LineStatusTest {};

// Each case puts one line into a holder contract and one candidate line into a fresh contract,
// then activates the candidate. The candidate becomes Active only when no Active line of the same
// partner has the same identity and a window sharing at least one day; otherwise it stays
// Approved.
TEST_F(LineActivationTest, OverlapRuleAgainstAnActiveLine) {
  struct Case {
    const char* what;
    LineSpec active;
    LineSpec candidate;
    bool other_partner;
    bool activated;
  };
  // Only the window differs from the fixture's default LineSpec. Two specs therefore share every
  // identity field unless a case changes one.
  auto spec = [](Variant from, Variant to) {
    LineSpec s;
    s.effective = from;
    s.expiry = to;
    return s;
  };
  // Same as spec but already Active, so this line can block a candidate.
  auto active = [&](Variant from, Variant to) {
    LineSpec s = spec(from, to);
    s.status = kActive;
    return s;
  };
  // jun30 and jul1 touch without sharing a day, which the adjacent cases rely on. A null expiry
  // stands for an open end.
  const Variant jan1 = Day(2026, 1, 1), mar1 = Day(2026, 3, 1), jun30 = Day(2026, 6, 30),
                jul1 = Day(2026, 7, 1), dec31 = Day(2026, 12, 31), none = Variant::Null();
  // "sharing the last day" shows both ends count: jun30 lies in both windows, so the lines
  // overlap. An open-ended candidate starting jan1 reaches an active line from jul1.
  std::vector<Case> cases{
      {"adjacent, after", active(jan1, jun30), spec(jul1, dec31), false, true},
      {"adjacent, before", active(jul1, dec31), spec(jan1, jun30), false, true},
      {"sharing the last day", active(jan1, jun30), spec(jun30, dec31), false, false},
      {"inside", active(jan1, dec31), spec(mar1, jun30), false, false},
      {"open-ended active line", active(jan1, none), spec(jul1, dec31), false, false},
      {"open-ended candidate, active line later", active(jul1, dec31), spec(jan1, none), false,
       false},
      {"both open-ended", active(jul1, none), spec(jan1, none), false, false},
      {"same window, another partner", active(jan1, dec31), spec(jan1, dec31), true, true},
  };
  // The identity: each part must match, NULL only NULL, text without case.
  auto identity = [&](const char* what, auto change_active, auto change_candidate, bool ok) {
    // mar1..jun30 lies inside jan1..dec31, so only the changed identity field decides. ok is true
    // when the change makes the two lines different business.
    LineSpec a = active(jan1, dec31), c = spec(mar1, jun30);
    change_active(a);
    change_candidate(c);
    cases.push_back({what, a, c, false, ok});
  };
  auto keep = [](LineSpec&) {};
  identity(
      "another ship-from address", keep, [](LineSpec& s) { s.ship_from = Variant(2); }, true);
  // NULL on one side against a value is a different identity, so the candidate activates.
  identity(
      "NULL ship-from against a value", [](LineSpec& s) { s.ship_from = Variant::Null(); }, keep,
      true);
  // NULL matches NULL, so these lines are the same business and overlap.
  identity(
      "NULL ship-from on both", [](LineSpec& s) { s.ship_from = Variant::Null(); },
      [](LineSpec& s) { s.ship_from = Variant::Null(); }, false);
  identity(
      "another product", keep, [](LineSpec& s) { s.product = Variant(101); }, true);
  identity(
      "NULL product on both", [](LineSpec& s) { s.product = Variant::Null(); },
      [](LineSpec& s) { s.product = Variant::Null(); }, false);
  // Differs from the other line's commodity only in letter case, which the comparison ignores:
  // still an overlap.
  identity(
      "commodity in another case", keep, [](LineSpec& s) { s.commodity = Variant("c1"); }, false);
  identity(
      "another commodity", keep, [](LineSpec& s) { s.commodity = Variant("C2"); }, true);
  identity(
      "NULL commodity against a value", keep, [](LineSpec& s) { s.commodity = Variant::Null(); },
      true);
  // Office text is compared without case as well, so this is refused like the commodity case.
  identity(
      "office in another case", keep, [](LineSpec& s) { s.office = Variant("off"); }, false);
  identity(
      "another office", keep, [](LineSpec& s) { s.office = Variant("OFF2"); }, true);
  // Only Active lines block.
  for (int32_t status : {kTerminated, kDraft, kApproved}) {
    // The holder line is not Active but its window still encloses the candidate's; nothing blocks.
    LineSpec a = spec(jan1, dec31);
    a.status = status;
    cases.push_back({"a line that is not Active", a, spec(mar1, jun30), false, true});
  }

  // partner is raised before each case, so every case has a partner of its own and earlier Active
  // lines cannot block later candidates. The other-partner holder goes under partner + 5000, far
  // above the case partners.
  int32_t partner = 1;
  for (Case& c : cases) {
    ++partner;
    const int32_t holder = Contract(c.other_partner ? partner + 5000 : partner);
    Line(holder, 1, c.active);
    const int32_t header = Contract(partner);
    Line(header, 1, c.candidate);
    const BatchOutcome outcome = Activate(header, {1});
    EXPECT_EQ(Status(header, 1), c.activated ? kActive : kApproved) << c.what;
    if (c.activated) {
      EXPECT_EQ(outcome.processed, std::vector<int32_t>{1}) << c.what;
      EXPECT_TRUE(outcome.error_numbers.empty()) << c.what;
    } else {
      EXPECT_TRUE(outcome.empty_result) << c.what;
      EXPECT_EQ(outcome.error_numbers, (std::map<int32_t, int32_t>{{1, kOverlaps}})) << c.what;
    }
    // Activating the candidate never changes the holder's line.
    EXPECT_EQ(Status(holder, 1), c.active.status) << c.what;
  }
}

TEST_F(LineActivationTest, EarlierLinesOfTheBatchBlockLaterOnes) {
  const int32_t header = Contract(7);
  LineSpec first, second;
  first.expiry = Day(2026, 6, 30);
  second.effective = Day(2026, 3, 1);
  Line(header, 1, first);
  Line(header, 2, second);
  const BatchOutcome outcome = Activate(header, {1, 2});
  EXPECT_EQ(outcome.processed, std::vector<int32_t>{1});
  EXPECT_EQ(outcome.error_numbers, (std::map<int32_t, int32_t>{{2, kOverlaps}}));
  EXPECT_EQ(Status(header, 1), kActive);
  EXPECT_EQ(Status(header, 2), kApproved);
}

TEST_F(LineActivationTest, MixedBatchProcessesTheQualifyingLines) {
  const int32_t holder = Contract(7);
  LineSpec blocker;
  blocker.status = kActive;
  blocker.product = Variant(1);
  Line(holder, 1, blocker);
  const int32_t header = Contract(7);
  LineSpec blocked = blocker, draft, free;
  blocked.status = kApproved;
  draft.status = kDraft;
  free.product = Variant(3);
  Line(header, 1, blocked);
  Line(header, 2, draft);
  Line(header, 3, free);
  // Repeated identifiers and an unknown one change nothing of the outcome.
  for (const auto& ids : {std::vector<int32_t>{1, 2, 3}, std::vector<int32_t>{3, 1, 3, 2, 1}}) {
    Execute("UPDATE CONTRACTLINE SET LINESTATUS = 20 WHERE CONTRACTHEADERID = " +
            std::to_string(header) + " AND CONTRACTLINEID = 3");
    const BatchOutcome outcome = Activate(header, ids);
    EXPECT_EQ(outcome.processed, std::vector<int32_t>{3});
    EXPECT_EQ(outcome.error_numbers,
              (std::map<int32_t, int32_t>{{1, kOverlaps}, {2, kNotInStatus}}));
    EXPECT_EQ(Status(header, 1), kApproved);
    EXPECT_EQ(Status(header, 2), kDraft);
    EXPECT_EQ(Status(header, 3), kActive);
  }
  // Text identifiers from a page are numbers like any other.
  Execute(
      "UPDATE CONTRACTLINE SET LINESTATUS = 20 WHERE CONTRACTLINEID = 3 AND CONTRACTHEADERID = " +
      std::to_string(header));
  const BatchOutcome texts =
      Batch("ActivateContractLines", header, Array({Variant("3"), Variant("99")}));
  EXPECT_EQ(texts.processed, std::vector<int32_t>{3});
  EXPECT_EQ(texts.error_numbers, (std::map<int32_t, int32_t>{{99, kNotInStatus}}));
  // Text that is no number reaches no statement.
  EXPECT_NE(
      NumberOf([&] { Batch("ActivateContractLines", header, Array({Variant("3) OR (1=1")})); }), 0);
}

TEST_F(LineActivationTest, NothingApprovedReportsEveryLineInAFreshDictionary) {
  const int32_t header = Contract(7);
  LineSpec active;
  active.status = kActive;
  Line(header, 1, active);
  auto callers = Dictionary::Create();
  callers->Add(Variant(int32_t{42}), Variant(int32_t{1}));
  const BatchOutcome outcome =
      Batch("ActivateContractLines", header, Ids({1, 2}), Variant(callers));
  EXPECT_TRUE(outcome.empty_result);
  EXPECT_EQ(outcome.error_numbers,
            (std::map<int32_t, int32_t>{{1, kNotInStatus}, {2, kNotInStatus}}));
  // An empty list is a caller's fault, not "nothing to do".
  EXPECT_NE(NumberOf([&] { Activate(header, {}); }), 0);
}

TEST_F(LineActivationTest, ExpiryAlertToTheBuyerForLinesWithAnExpiryDate) {
  // Subscribes buyer to web alerts of type 11, the type the activation alert is expected to have.
  Execute(
      "INSERT INTO ALERTSSUBSCRIPTION (USERID, ALERTTYPE, WEBALERT, MAILALERT) "
      "VALUES ('buyer', 11, 1, 0)");
  const int32_t header = Contract(7, "buyer");
  LineSpec expiring, open;
  expiring.expiry = Day(2026, 9, 30);
  open.product = Variant(2);
  Line(header, 1, expiring);
  Line(header, 2, open);
  EXPECT_EQ(Activate(header, {1, 2}).processed, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(CountRows("ALERT"), 1);
  EXPECT_EQ(CountRows("ALERT",
                      "ALERTTYPE = 11 AND RECEIVERID = 'buyer' AND SENDERID = 'buyer'"
                      " AND DOCUMENTLINEID = '1' AND DOCUMENTHEADERID = '" +
                          std::to_string(header) + "'"),
            1);
  EXPECT_EQ(QueryValue("SELECT ACTIVATIONDATE FROM ALERT").ToDate(),
            DateTime::FromParts(2026, 9, 30));
  // A buyer who does not subscribe gets none; a contract without buyer
  // activates all the same.
  for (const std::string buyer : {"other", ""}) {
    // "other" gives partner 13 and "" gives partner 8. Neither is partner 7, so the expiring line
    // copied from above is not blocked.
    const int32_t next = Contract(8 + static_cast<int32_t>(buyer.size()), buyer);
    Line(next, 1, expiring);
    EXPECT_EQ(Activate(next, {1}).processed, std::vector<int32_t>{1}) << buyer;
  }
  // Neither the non-subscribing buyer nor the empty buyer adds an alert.
  EXPECT_EQ(CountRows("ALERT"), 1);
}

}  // namespace
}  // namespace talvo::testing
