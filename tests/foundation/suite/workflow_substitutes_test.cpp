// The tendering product's workflow, category, period and response
// substitutes and the framework's partner users, on both engines: routes
// laid out from approver chains, walked step by step, and the records a
// site loads read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/components/object_context.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/caught_failure.h"
#include "tests/support/test_database.h"

namespace talvo::testing {
namespace {

// The document kind passed to every workflow call here; kCreation makes RouteNext lay a route out
// and kApproval makes it record a decision, as Create and Decide use them.
constexpr int32_t kContract = 2;
constexpr int32_t kApproval = 5;
constexpr int32_t kCreation = 6;

// Wraps the values in a SafeArray held by a Variant, the form the workflow takes for supplier
// lists and document ids.
Variant List(VariantList values) {
  return Variant(SafeArray::FromList(std::move(values)));
}

class WorkflowSubstitutesTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A skipped database test sets up neither the components nor the approver chain.
    if (IsSkipped()) return;
    maintain_ = GetComponent("NordeWorkflow.MaintainWorkflow");
    workflow_ = GetComponent("NordeWorkflow.Workflow");
    // The CAPEX chain: anna at level 1 with an empty amount, bert at level 2 with 50000; the cases
    // below show anna asked at every amount and bert only from 50000 up.
    CallByName(maintain_, "SetApprover",
               {Variant("CAPEX"), Variant(int32_t{1}), Variant("anna"), Variant()});
    CallByName(maintain_, "SetApprover",
               {Variant("CAPEX"), Variant(int32_t{2}), Variant("bert"), Variant(50000.0)});
  }

  // Lays out the route of document `id`; the routing dictionary as the
  // workflow leaves it.
  DictionaryPtr Create(int32_t id, const std::string& group, double amount,
                       const Variant& suppliers = Variant(), bool supplier_first = false) {
    // SUPPLIERAPPROVAL says whether suppliers were given; SUPPLIERID and SUPPAPPRFIRST are added
    // only then, so a route without suppliers carries neither key.
    auto routing = Dictionary::Create();
    routing->Add(Variant("WORKFLOWGROUPCODE"), Variant(group));
    routing->Add(Variant("CURRENCYCODE"), Variant("EUR"));
    routing->Add(Variant("SUPPLIERAPPROVAL"), Variant(!suppliers.IsEmpty()));
    if (!suppliers.IsEmpty()) {
      routing->Add(Variant("SUPPLIERID"), suppliers);
      routing->Add(Variant("SUPPAPPRFIRST"), Variant(supplier_first));
    }
    routing->Add(Variant("APPROVALAMOUNT"), Variant(amount));
    // The argument list is kept so that the routing dictionary at index 2 can be read after the
    // call with whatever RouteNext left in it, such as ROUTEDFORAPPROVAL; the sixth argument is
    // passed only on creation.
    VariantList args{Variant(""),        Variant(id),        Variant(routing),
                     Variant(kContract), Variant(kCreation), Variant(true)};
    maintain_->Invoke("RouteNext", args);
    return args[2].AsDictionary();
  }
  // SUPPLIERACTION says the user acts for the supplier's step; a decision the workflow refuses
  // raises a failure, which the tests catch.
  void Decide(const std::string& user, int32_t id, bool approve, bool supplier = false) {
    auto routing = Dictionary::Create();
    routing->Add(Variant("APPROVAL"), Variant(approve));
    routing->Add(Variant("SUPPLIERACTION"), Variant(supplier));
    routing->Add(Variant("BUYERID"), Variant("buyer"));
    CallByName(
        maintain_, "RouteNext",
        {Variant(user), Variant(id), Variant(routing), Variant(kContract), Variant(kApproval)});
  }
  // The users of each pending step, "anna" or "s1+s2", in step order.
  std::vector<std::string> PendingSteps(int32_t id) {
    // Only rows with STEPSTATUS 0 count; rows sharing a step number are joined into one entry,
    // comparing with the previous pending row only. Example: pending rows (1, anna), (2, bert),
    // (3, s1), (3, s2) give {"anna", "bert", "s1+s2"}.
    std::vector<std::string> steps;
    const Variant route = CallByName(workflow_, "GetRouting", {Variant(kContract), Variant(id)});
    // A document without routing rows answers a non-array, read as no pending steps.
    if (!route.IsArray()) return steps;
    int32_t last_step = 0;
    for (const Variant& row : route.AsArray().elements()) {
      const DictionaryPtr step = row.AsDictionary();
      if (step->Item(Variant("STEPSTATUS")).ToLong() != 0) continue;
      const int32_t number = step->Item(Variant("STEPNO")).ToLong();
      const std::string user = step->Item(Variant("USERID")).ToString();
      if (number == last_step) {
        steps.back() += "+" + user;
      } else {
        steps.push_back(user);
      }
      last_step = number;
    }
    return steps;
  }
  // True while some router is still left for the approval operation of document `id`.
  bool MoreRouters(int32_t id) {
    return CallByName(workflow_, "MoreRoutersLeftForOperation",
                      {Variant(id), Variant(kContract), Variant(kApproval)})
        .ToBool();
  }

  // maintain_ lays routes out, records decisions and deletes routing; workflow_ reads routes and
  // current routers.
  ObjectPtr maintain_;
  ObjectPtr workflow_;
};

TEST_F(WorkflowSubstitutesTest, RoutesFromTheChainByAmountWithTheSupplierFirstOrLast) {
  struct Case {
    double amount;
    Variant suppliers;
    bool supplier_first;
    std::vector<std::string> steps;
  };
  const Variant suppliers = List({Variant("s1"), Variant("s2")});
  // Below 50000 only anna is asked; a supplier list becomes one step holding both users, before
  // the buyers when supplier_first is set and after them otherwise; a single supplier may be given
  // as a plain value instead of a list.
  const std::vector<Case> cases{
      {1000, Variant(), false, {"anna"}},
      {50000, Variant(), false, {"anna", "bert"}},
      {60000, suppliers, true, {"s1+s2", "anna", "bert"}},
      {60000, suppliers, false, {"anna", "bert", "s1+s2"}},
      {10, Variant("s9"), false, {"anna", "s9"}},
  };
  // ++id gives the cases the documents 101 to 105.
  int32_t id = 100;
  for (const Case& c : cases) {
    const DictionaryPtr routing = Create(++id, "capex", c.amount, c.suppliers, c.supplier_first);
    EXPECT_TRUE(routing->Item(Variant("ROUTEDFORAPPROVAL")).ToBool()) << id;
    EXPECT_EQ(PendingSteps(id), c.steps) << id;
  }
  // A group without approvers and no supplier approval: nobody to ask.
  EXPECT_FALSE(Create(200, "", 1000)->Item(Variant("ROUTEDFORAPPROVAL")).ToBool());
  // No routing rows were written, and MoreRouters agrees that nobody is left.
  EXPECT_TRUE(PendingSteps(200).empty());
  EXPECT_FALSE(MoreRouters(200));
  // Submitting again lays the route out anew.
  Create(101, "CAPEX", 90000);
  // Document 101 was first laid out at 1000 with anna only; at 90000 it has both steps, and no
  // rows of the earlier route remain, which would show up here as "anna+anna".
  EXPECT_EQ(PendingSteps(101), (std::vector<std::string>{"anna", "bert"}));
}

TEST_F(WorkflowSubstitutesTest, WalksTheRouteOnlyForTheCurrentRouterOnTheRightSide) {
  // Document 7 asks anna, then bert, then s1 and s2 as one step; document 8, at 10, asks anna
  // only.
  Create(7, "CAPEX", 60000, List({Variant("s1"), Variant("s2")}), false);
  Create(8, "CAPEX", 10);
  // Returns the ids the user may act on, taken from the method's result when it is an array, and
  // the ids refused, which the method writes into the fifth argument as a dictionary keyed by id;
  // document 9 has no route yet.
  auto others = [&](const std::string& user) {
    VariantList args{List({Variant(int32_t{7}), Variant(int32_t{8}), Variant(int32_t{9})}),
                     Variant(kContract), Variant(user), Variant(kApproval), Variant()};
    const Variant allowed = workflow_->Invoke("IsUserCurrentRouterMultipleDocuments", args);
    std::vector<int32_t> may, may_not;
    if (allowed.IsArray()) {
      for (const Variant& id : allowed.AsArray().elements()) may.push_back(id.ToLong());
    }
    for (const auto& entry : args[4].AsDictionary()->entries()) {
      may_not.push_back(entry.key.ToLong());
    }
    return std::make_pair(may, may_not);
  };
  // ANNA matches anna, who is the current router of both routed documents; 9 is refused.
  EXPECT_EQ(others("ANNA"), std::make_pair(std::vector<int32_t>{7, 8}, std::vector<int32_t>{9}));
  // bert's step comes second on document 7 and is absent on 8, so he may act on none.
  EXPECT_EQ(others("bert").first, std::vector<int32_t>{});
  // Not the current router, or a supplier acting for the buyers' step.
  EXPECT_NE(CaughtFailure([&] { Decide("bert", 7, true); }).number(), 0);
  EXPECT_NE(CaughtFailure([&] { Decide("anna", 7, true, true); }).number(), 0);
  // Both refused decisions left the route as it was.
  EXPECT_EQ(PendingSteps(7), (std::vector<std::string>{"anna", "bert", "s1+s2"}));

  Decide("anna", 7, true);
  Decide("bert", 7, true);
  // After both buyers' steps the supplier step is still pending.
  EXPECT_TRUE(MoreRouters(7));
  // The buyer cannot act for the supplier's step; one of its users can.
  EXPECT_NE(CaughtFailure([&] { Decide("s2", 7, true, false); }).number(), 0);
  // One approval by a supplier user completes the shared step, so s1 can no longer act on it.
  Decide("s2", 7, true, true);
  EXPECT_FALSE(MoreRouters(7));
  EXPECT_NE(CaughtFailure([&] { Decide("s1", 7, true, true); }).number(), 0);

  // A rejection withdraws the steps after it.
  Create(9, "CAPEX", 60000);
  // anna rejects at the first step; bert's step is withdrawn with status 3, and no router is left.
  Decide("anna", 9, false);
  EXPECT_FALSE(MoreRouters(9));
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM NORDEROUTING WHERE DOCUMENTID = 9 AND STEPSTATUS = 3")
                .ToLong(),
            1);
  // Deletes only document 9's routing; document 7's rows stay.
  CallByName(maintain_, "DeleteRoutingInfo", {Variant(kContract), Variant(int32_t{9})});
  EXPECT_EQ(CountRows("NORDEROUTING", "DOCUMENTID = 9"), 0);
  EXPECT_GT(CountRows("NORDEROUTING", "DOCUMENTID = 7"), 0);
}

TEST_F(WorkflowSubstitutesTest, ARouteLaidOutInARolledBackTransactionIsGone) {
  {
    // Create runs inside the open transaction; the rollback must take its routing rows with it, so
    // RouteNext writes through that transaction.
    TransactionScope scope;
    Create(7, "CAPEX", 10);
    scope.Rollback();
  }
  EXPECT_EQ(CountRows("NORDEROUTING"), 0);
}

TEST_F(WorkflowSubstitutesTest, CategoryFieldsPeriodsReportsAndPartnerUsers) {
  ObjectPtr category = GetComponent("NordeCategory.Category");
  // The field name is given in lower case and read back in upper case, so names match regardless
  // of case; only stored fields get an entry, so OTHER and category 13 give none.
  CallByName(category, "SetCategoryField",
             {Variant(int32_t{12}), Variant("rfqworkflowgrpcode"), Variant("CAPEX")});
  auto fields = [&](int32_t id) {
    return CallByName(category, "GetCategoryFields",
                      {Variant(id), List({Variant("RFQWORKFLOWGRPCODE"), Variant("OTHER")})})
        .AsDictionary();
  };
  ASSERT_EQ(fields(12)->Count(), 1);
  EXPECT_EQ(fields(12)->Item(Variant("RFQWORKFLOWGRPCODE")).ToString(), "CAPEX");
  EXPECT_EQ(fields(13)->Count(), 0);
  // Setting a field to spaces removes it instead of storing the spaces.
  CallByName(category, "SetCategoryField",
             {Variant(int32_t{12}), Variant("RFQWORKFLOWGRPCODE"), Variant(" ")});
  EXPECT_EQ(fields(12)->Count(), 0);

  ObjectPtr periods = GetComponent("NordeGeneralMTS.Period");
  // The period's end is given as a date only, yet a time late on that last day still falls inside;
  // a date past the end answers 0, not a failure.
  CallByName(periods, "SetPeriod",
             {Variant(int32_t{2026}), Variant(DateTime::FromParts(2026, 1, 1)),
              Variant(DateTime::FromParts(2026, 12, 31))});
  auto period = [&](DateTime date) {
    return CallByName(periods, "getPeriodIdForDate", {Variant(date)}).ToLong();
  };
  EXPECT_EQ(period(DateTime::FromParts(2026, 1, 1)), 2026);
  EXPECT_EQ(period(DateTime::FromParts(2026, 12, 31, 23, 59, 0)), 2026);
  EXPECT_EQ(period(DateTime::FromParts(2027, 1, 1)), 0);

  ObjectPtr responses = GetComponent("NordeResponse.ResponseProcessor");
  // Each entry maps a quotation number to category id, currency and line data; the update stores
  // one row per entry under period 2026, read back as an array of dictionaries.
  auto report = Dictionary::Create();
  report->Add(Variant(int32_t{17}),
              List({Variant(int32_t{12}), Variant("EUR"), Variant("1|10|2.5|2.75")}));
  CallByName(responses, "UpdateCRTForApprovedContracts", {Variant(int32_t{2026}), Variant(report)});
  const Variant recorded =
      CallByName(responses, "GetCostReductionReports", {Variant(int32_t{2026})});
  ASSERT_TRUE(recorded.IsArray());
  ASSERT_EQ(recorded.AsArray().Length(), 1);
  const DictionaryPtr row = recorded.AsArray().At(0).AsDictionary();
  EXPECT_EQ(row->Item(Variant("QUOTATIONNO")).ToLong(), 17);
  EXPECT_EQ(row->Item(Variant("CATEGORYID")).ToLong(), 12);
  EXPECT_EQ(row->Item(Variant("LINEDATA")).ToString(), "1|10|2.5|2.75");
  // A period without reports answers Empty, not an empty array.
  EXPECT_TRUE(CallByName(responses, "GetCostReductionReports", {Variant(int32_t{1})}).IsEmpty());

  ObjectPtr master = GetComponent("Talvo.MasterData");
  CallByName(master, "AddBusinessPartner", {Variant(int32_t{7}), Variant("P7")});
  // Users are added as s2 then s1 and read back as s1, s2, so the list is not in the order added;
  // a partner without users answers Empty.
  for (const char* user : {"s2", "s1"}) {
    CallByName(master, "AddPartnerUser",
               {Variant(int32_t{7}), Variant(user), Variant(), Variant()});
  }
  ObjectPtr users = GetComponent("MerexCommon.User");
  const Variant partner_users = CallByName(users, "GetBusinessPartnerUsers", {Variant(int32_t{7})});
  ASSERT_TRUE(partner_users.IsArray());
  EXPECT_EQ(partner_users.AsArray().At(0).ToString(), "s1");
  EXPECT_EQ(partner_users.AsArray().At(1).ToString(), "s2");
  EXPECT_TRUE(CallByName(users, "GetBusinessPartnerUsers", {Variant(int32_t{8})}).IsEmpty());
}

}  // namespace
}  // namespace talvo::testing
