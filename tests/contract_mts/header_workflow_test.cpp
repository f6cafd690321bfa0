// The header status workflow of TalvoContractMTS.Contract on both engines:
// every row of the status table with and without the tendering product,
// routes of one and two approvers with the supplier first and last (the
// supplier acting through TalvoContractSIL.Contract), the batch reports,
// and failures that leave everything as it was.
#include <string>
#include <vector>

#include "tests/support/caught_failure.h"
#include "tests/support/header_workflow_fixture.h"

namespace talvo::testing {
namespace {

class HeaderWorkflowStatusTest : public HeaderWorkflowTest {
 protected:
  void LoadPartnerUsers() {
    Load("AddBusinessPartner", {Variant(int32_t{7}), Variant("P7")});
    for (const char* user : {"s1", "s2"}) {
      Load("AddPartnerUser", {Variant(int32_t{7}), Variant(user)});
    }
  }
};

TEST_F(HeaderWorkflowStatusTest, WithoutTheTenderingProductSubmissionApprovesAtOnce) {
  const int32_t header = Header(kDraft);
  Submit(header);
  ExpectMoved(header, kApproved);
  EXPECT_EQ(CountRows("NORDEROUTING"), 0);
  // Submitted twice: the second finds no draft.
  const Failure again = CaughtFailure([&] { Submit(header); });
  EXPECT_EQ(again.number(), kHeaderNotInStatus);
  EXPECT_NE(again.description().find("Action failed.Either the header is not present or the "
                                     "status is not conducive for this action."),
            std::string::npos);
  EXPECT_EQ(NumberOf([&] { Submit(999); }), kHeaderNotInStatus);
}

TEST_F(HeaderWorkflowStatusTest, WalksRoutesOfZeroOneAndTwoApproversWithTheSupplierFirstOrLast) {
  InstallNordeWithChain({});
  LoadPartnerUsers();
  struct Step {
    const char* user;
    bool supplier;
  };
  struct Case {
    std::vector<std::string> approvers;
    int supplier;  // 0 none, 1 first, 2 last
    std::vector<Step> walk;
  };
  const std::vector<Case> cases{
      {{}, 0, {}},
      {{"anna"}, 0, {{"anna", false}}},
      {{"anna", "bert"}, 0, {{"anna", false}, {"bert", false}}},
      {{"anna", "bert"}, 1, {{"s2", true}, {"anna", false}, {"bert", false}}},
      {{"anna"}, 2, {{"anna", false}, {"s1", true}}},
  };
  for (const Case& c : cases) {
    Execute("DELETE FROM NORDEAPPROVER");
    int32_t sequence = 0;
    for (const std::string& user : c.approvers) {
      CallByName(maintain_, "SetApprover",
                 {Variant("CAPEX"), Variant(++sequence), Variant(user), Variant()});
    }
    const int32_t header = Header(kDraft);
    if (c.supplier != 0) {
      SetHeader(header,
                "BPAPPROVALREQ = 1, BPAPPROVALLAST = " + std::string(c.supplier == 2 ? "1" : "0"));
    }
    Submit(header);
    if (c.walk.empty()) {
      ExpectMoved(header, kApproved);
      continue;
    }
    ExpectMoved(header, kUnderApproval);
    for (size_t i = 0; i < c.walk.size(); ++i) {
      const Step& step = c.walk[i];
      // Someone whose turn it is not: reported, nothing moves.
      const char* other = step.supplier ? "anna" : "s1";
      if (!step.supplier && i + 1 < c.walk.size() && !c.walk[i + 1].supplier) {
        other = c.walk[i + 1].user;
      }
      const BatchOutcome refused = Decide("ApproveContract", Ids({header}), other);
      EXPECT_TRUE(refused.empty_result);
      EXPECT_EQ(refused.error_numbers, (std::map<int32_t, int32_t>{{header, kNotCurrentRouter}}));
      // The router's approval is returned whether or not routers remain.
      const BatchOutcome approved =
          Decide("ApproveContract", Ids({header}), step.user, step.supplier, step.supplier);
      EXPECT_EQ(approved.processed, std::vector<int32_t>{header}) << step.user;
      EXPECT_TRUE(approved.error_numbers.empty());
      ExpectMoved(header, i + 1 == c.walk.size() ? kApproved : kUnderApproval);
    }
  }
}

TEST_F(HeaderWorkflowStatusTest, SubmissionRefusalsLeaveTheDraftAsItWas) {
  InstallNordeWithChain({"anna"});
  // Supplier approval asked, no supplier user on the header, none for the
  // partner.
  const int32_t header = Header(kDraft);
  SetHeader(header, "BPAPPROVALREQ = 1");
  const Failure failure = CaughtFailure([&] { Submit(header); });
  EXPECT_EQ(failure.number(), kNoSupplierUsers);
  EXPECT_NE(failure.description().find(
                "Supplier approval needed but no suppliers defined for this Business Partner."),
            std::string::npos);
  ExpectMoved(header, kDraft);
  EXPECT_EQ(CountRows("NORDEROUTING"), 0);
  // The header's own supplier user approves for the supplier side.
  SetHeader(header, "SUPPLIERID = 'carl'");
  Submit(header);
  ExpectMoved(header, kUnderApproval);
  EXPECT_EQ(CountRows("NORDEROUTING", "USERID = 'carl' AND SUPPLIERSTEP = 1"), 1);
  EXPECT_EQ(NumberOf([&] { Submit(header); }), kHeaderNotInStatus);
  EXPECT_EQ(CountRows("NORDEROUTING"), 2);
}

TEST_F(HeaderWorkflowStatusTest, RejectAndResetReportTheHeadersTheyCannotMove) {
  InstallNordeWithChain({"anna"});
  LoadPartnerUsers();
  const int32_t first = Header(kDraft), second = Header(kDraft), approved = Header(kApproved);
  SetHeader(second, "BPAPPROVALREQ = 1");
  Submit(first);
  Submit(second);
  const BatchOutcome rejected =
      Decide("RejectContract", Ids({first, approved, first, 4711}), "anna");
  EXPECT_EQ(rejected.processed, std::vector<int32_t>{first});
  EXPECT_EQ(rejected.error_numbers, (std::map<int32_t, int32_t>{{approved, kHeaderNotInStatus},
                                                                {4711, kHeaderNotInStatus}}));
  ExpectMoved(first, kRejected);
  // The supplier's step of the second comes first: anna must wait, the
  // supplier rejects through the facade.
  const BatchOutcome waiting = Decide("RejectContract", Ids({second}), "anna");
  EXPECT_EQ(waiting.error_numbers, (std::map<int32_t, int32_t>{{second, kNotCurrentRouter}}));
  const BatchOutcome by_supplier = Decide("RejectContract", Ids({second}), "s2", true, true);
  EXPECT_EQ(by_supplier.processed, std::vector<int32_t>{second});
  ExpectMoved(second, kRejected);

  const BatchOutcome reset = Move("ResetContract", Ids({first, approved}));
  EXPECT_EQ(reset.processed, std::vector<int32_t>{first});
  EXPECT_EQ(reset.error_numbers, (std::map<int32_t, int32_t>{{approved, kHeaderNotInStatus}}));
  ExpectMoved(first, kDraft);
  const BatchOutcome again = Move("ResetContract", Ids({first}));
  EXPECT_TRUE(again.empty_result);
  EXPECT_EQ(again.error_numbers, (std::map<int32_t, int32_t>{{first, kHeaderNotInStatus}}));
  // A reset draft is routed anew.
  Submit(first);
  ExpectMoved(first, kUnderApproval);
  EXPECT_EQ(Decide("ApproveContract", Ids({first}), "anna").processed, std::vector<int32_t>{first});
  ExpectMoved(first, kApproved);
}

TEST_F(HeaderWorkflowStatusTest, ActivationActivatesOnlyApprovedLinesThatOverlapNothing) {
  const int32_t header = Header(kApproved, 3);
  // Line 2 meets an active line of another contract of the partner; line 3
  // was terminated on its own.
  const int32_t other = Header(kActive, 0);
  LineSpec blocking;
  blocking.status = kActive;
  blocking.product = Variant(int32_t{102});
  Line(other, 1, blocking);
  Execute(
      "UPDATE CONTRACTLINE SET LINESTATUS = 30 WHERE CONTRACTLINEID = 3 AND "
      "CONTRACTHEADERID = " +
      std::to_string(header));
  VariantList args{Variant(header), Variant()};
  contract_->Invoke("ActivateContract", args);
  EXPECT_EQ(HeaderStatusOf(header), kActive);
  EXPECT_EQ(Status(header, 1), kActive);
  EXPECT_EQ(Status(header, 2), kApproved);
  EXPECT_EQ(Status(header, 3), kTerminated);
  EXPECT_EQ(Outcome(Variant(), args[1]).error_numbers,
            (std::map<int32_t, int32_t>{{2, kOverlaps}}));
  // Not Approved any more, or never: refused.
  VariantList again{Variant(header), Variant()};
  EXPECT_EQ(NumberOf([&] { contract_->Invoke("ActivateContract", again); }), kHeaderNotInStatus);
  VariantList draft{Variant(Header(kDraft)), Variant()};
  EXPECT_EQ(NumberOf([&] { contract_->Invoke("ActivateContract", draft); }), kHeaderNotInStatus);
}

TEST_F(HeaderWorkflowStatusTest, TerminationMovesLinesAndExpiresTheContractsAlerts) {
  const int32_t approved = Header(kApproved), active = Header(kActive), draft = Header(kDraft);
  for (int32_t header : {approved, draft}) {
    Execute(
        "INSERT INTO ALERT (ALERTTYPE, DOCUMENTHEADERID, DOCUMENTLINEID, RECEIVERID, "
        "EXPIRED) VALUES (11, '" +
        std::to_string(header) + "', '1', 'buyer', 0)");
  }
  const BatchOutcome outcome = Move("TerminateContract", Ids({draft, active, approved}));
  EXPECT_EQ(outcome.processed, (std::vector<int32_t>{active, approved}));
  EXPECT_EQ(outcome.error_numbers, (std::map<int32_t, int32_t>{{draft, kHeaderNotInStatus}}));
  ExpectMoved(approved, kTerminated);
  ExpectMoved(active, kTerminated);
  ExpectMoved(draft, kDraft);
  auto expired = [&](int32_t header) {
    return QueryValue("SELECT EXPIRED FROM ALERT WHERE DOCUMENTHEADERID = '" +
                      std::to_string(header) + "'")
        .ToLong();
  };
  EXPECT_EQ(expired(approved), 1);
  EXPECT_EQ(expired(draft), 0);
}

TEST_F(HeaderWorkflowStatusTest, ChangeHeaderStatusAndTheIdentifierLists) {
  const int32_t first = Header(kDraft), second = Header(kDraft);
  CallByName(contract_, "ChangeHeaderStatus",
             {Array({Variant(first), Variant(std::to_string(second)), Variant(first)}),
              Variant(int32_t{kActive})});
  EXPECT_EQ(HeaderStatusOf(first), kActive);
  EXPECT_EQ(HeaderStatusOf(second), kActive);
  // The raw setter moves no line.
  EXPECT_EQ(LineStatuses(first), std::set<int32_t>{kDraft});
  // A repeated id is one header; text that is no number never reaches SQL.
  const BatchOutcome reset =
      Move("TerminateContract", Array({Variant(first), Variant(double(first)), Variant(first)}));
  EXPECT_EQ(reset.processed, std::vector<int32_t>{first});
  EXPECT_TRUE(reset.error_numbers.empty());
  EXPECT_NE(NumberOf([&] { Move("ResetContract", Array({Variant("1) OR (1=1")})); }), 0);
  // An empty list is a clear failure, not a statement the database refuses.
  const Failure empty = CaughtFailure([&] { Move("ResetContract", Array({})); });
  EXPECT_NE(empty.description().find("No contract header identifiers were given"),
            std::string::npos);
}

TEST_F(HeaderWorkflowStatusTest, AFailureInTheMiddleOfAnApprovalLeavesEverythingAsItWas) {
  InstallNordeWithChain({"anna"});
  const int32_t first = Header(kDraft, 2, 2), second = Header(kDraft);
  Execute(
      "UPDATE CONTRACTLINE SET ORIGIN = 2, ORIGINDOCNO = '17', ORIGINDOCLINENO = 1, "
      "QUANTITY = 1, PRICE = 1 WHERE CONTRACTHEADERID = " +
      std::to_string(first));
  // anna approves the second for its supplier, first.
  SetHeader(second, "BPAPPROVALREQ = 1, SUPPLIERID = 'anna'");
  Submit(first);
  Submit(second);
  Execute(
      "INSERT INTO ALERT (ALERTTYPE, DOCUMENTHEADERID, RECEIVERID, EXPIRED) "
      "VALUES (11, '" +
      std::to_string(first) + "', 'buyer', 0)");
  // The first is approved in full, then the second's route refuses anna
  // acting as a buyer for the supplier's step: the call fails as a whole.
  EXPECT_NE(NumberOf([&] { Decide("ApproveContract", Ids({first, second}), "anna"); }), 0);
  ExpectMoved(first, kUnderApproval);
  ExpectMoved(second, kUnderApproval);
  EXPECT_EQ(CountRows("NORDEROUTING", "STEPSTATUS <> 0"), 0);
  EXPECT_EQ(CountRows("NORDECOSTREDUCTION"), 0);
  EXPECT_EQ(CountRows("ALERT", "EXPIRED = 0"), 1);
  // Alone, the first goes through.
  EXPECT_EQ(Decide("ApproveContract", Ids({first}), "anna").processed, std::vector<int32_t>{first});
  ExpectMoved(first, kApproved);
  EXPECT_EQ(CountRows("NORDECOSTREDUCTION"), 1);
}

TEST_F(HeaderWorkflowStatusTest, TheHeaderFollowsWhenItsLastLineIsTerminated) {
  const int32_t header = Header(kActive, 2);
  EXPECT_EQ(Batch("TerminateContractLines", header, Ids({1})).processed, std::vector<int32_t>{1});
  EXPECT_EQ(HeaderStatusOf(header), kActive);
  EXPECT_EQ(Batch("TerminateContractLines", header, Ids({2})).processed, std::vector<int32_t>{2});
  ExpectMoved(header, kTerminated);
}

}  // namespace
}  // namespace talvo::testing
