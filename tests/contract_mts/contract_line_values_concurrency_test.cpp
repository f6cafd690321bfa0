// Twenty procurement callers posting orders and invoices against one
// contract at the same moment, each call its own transaction: every
// posting is counted once in the procurement rows, the line totals and
// the header totals, and each application has one row however many of its
// first orders arrive together.
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/data_access/connection.h"
#include "tests/support/line_values_fixture.h"

namespace talvo::testing {
namespace {

constexpr int kCallers = 20;
constexpr int kApplications = 3;
constexpr int kOrdersPerCaller = 6;
constexpr int kInvoicesPerCaller = 2;
// Figures every sum of which a double holds exactly, so the totals can be
// compared for equality.
constexpr double kOrderQuantity = 1.5;
constexpr double kOrderAmount = 10.25;
constexpr double kInvoiceQuantity = 0.5;
constexpr double kInvoiceAmount = 2.125;

class ContractLineValuesConcurrencyTest : public LineValuesTest {
 protected:
  // Runs `post` on kCallers threads released together; returns the
  // failures met.
  std::vector<std::string> RunCallers(const std::function<void(int caller)>& post) {
    std::vector<std::string> failures;
    std::mutex guard;
    std::latch start(kCallers);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
      callers.emplace_back([&, caller] {
        start.arrive_and_wait();
        try {
          post(caller);
        } catch (const std::exception& failure) {
          std::lock_guard<std::mutex> lock(guard);
          failures.push_back(failure.what());
        }
        db::ClosePooledConnections();  // the thread's sessions end with it
      });
    }
    for (std::thread& thread : callers) thread.join();
    return failures;
  }

  static std::string Application(int caller) {
    return "app-" + std::to_string(caller % kApplications);
  }
};

TEST_F(ContractLineValuesConcurrencyTest, EveryPostingIsCountedOnce) {
  // Limits past which every order raises alerts: the alert writes run
  // inside the posting transactions too.
  const int32_t header = Contract("VALUECONTROL = 1, MAXAMOUNT = 1");
  ActiveLine(header, 1, "VALUECONTROL, MAXQUANTITY, MAXAMOUNT", "1, 1, 1");
  ActiveLine(header, 2);
  const std::vector<std::string> failures = RunCallers([&](int caller) {
    ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
    const Variant application(Application(caller));
    for (int i = 0; i < kOrdersPerCaller; ++i) {
      const Variant line(int32_t{1 + (caller + i) % 2});
      CallByName(
          lines, "UpdateCalledValues",
          {Variant(header), line, application, Variant(kOrderQuantity), Variant(kOrderAmount)});
    }
    for (int i = 0; i < kInvoicesPerCaller; ++i) {
      const Variant line(int32_t{1 + (caller + i) % 2});
      CallByName(
          lines, "UpdateInvoicedValues",
          {Variant(header), line, application, Variant(kInvoiceQuantity), Variant(kInvoiceAmount)});
    }
  });
  ASSERT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();

  // Each caller's postings split evenly over the two lines.
  const double orders_per_line = kCallers * kOrdersPerCaller / 2.0;
  const double invoices_per_line = kCallers * kInvoicesPerCaller / 2.0;
  for (int32_t line : {1, 2}) {
    SCOPED_TRACE("line " + std::to_string(line));
    EXPECT_EQ(Number(header, line, "CALLEDQUANTITY"),
              orders_per_line * kOrderQuantity - invoices_per_line * kInvoiceQuantity);
    EXPECT_EQ(Number(header, line, "CALLEDAMOUNT"),
              orders_per_line * kOrderAmount - invoices_per_line * kInvoiceAmount);
    EXPECT_EQ(Number(header, line, "INVOICEDQUANTITY"), invoices_per_line * kInvoiceQuantity);
    EXPECT_EQ(Number(header, line, "INVOICEDAMOUNT"), invoices_per_line * kInvoiceAmount);
  }
  const double orders = kCallers * kOrdersPerCaller;
  const double invoices = kCallers * kInvoicesPerCaller;
  EXPECT_EQ(HeaderColumn(header, "CALLEDAMOUNT").ToDouble(),
            orders * kOrderAmount - invoices * kInvoiceAmount);
  EXPECT_EQ(HeaderColumn(header, "INVOICEDAMOUNT").ToDouble(), invoices * kInvoiceAmount);

  // One row per application and line, whose figures are its callers' own.
  EXPECT_EQ(CountRows("CONTRACTRESULT"), kApplications * 2);
  for (int application = 0; application < kApplications; ++application) {
    int callers = 0;
    for (int caller = 0; caller < kCallers; ++caller)
      callers += caller % kApplications == application;
    const std::string plant = "app-" + std::to_string(application);
    double called = 0;
    double invoiced = 0;
    for (int32_t line : {1, 2}) {
      called += ResultColumn(header, line, plant, 2, "CALLEDAMOUNT").ToDouble();
      invoiced += ResultColumn(header, line, plant, 2, "INVOICEDAMOUNT").ToDouble();
    }
    EXPECT_EQ(called,
              callers * (kOrdersPerCaller * kOrderAmount - kInvoicesPerCaller * kInvoiceAmount))
        << plant;
    EXPECT_EQ(invoiced, callers * kInvoicesPerCaller * kInvoiceAmount) << plant;
  }
}

TEST_F(ContractLineValuesConcurrencyTest, FirstOrdersArrivingTogetherMakeOneRow) {
  const int32_t header = Contract();
  ActiveLine(header, 1);
  const std::vector<std::string> failures = RunCallers([&](int) {
    CallByName(GetComponent("TalvoContractMTS.ContractLine"), "UpdateCalledValues",
               {Variant(header), Variant(int32_t{1}), Variant("shop"), Variant(1.0), Variant(2.0)});
  });
  ASSERT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(CountRows("CONTRACTRESULT"), 1);
  EXPECT_EQ(ResultColumn(header, 1, "shop", 2, "CALLEDQUANTITY").ToDouble(), kCallers);
  EXPECT_EQ(ResultColumn(header, 1, "shop", 2, "CALLEDAMOUNT").ToDouble(), 2.0 * kCallers);
  EXPECT_EQ(HeaderColumn(header, "CALLEDAMOUNT").ToDouble(), 2.0 * kCallers);
}

}  // namespace
}  // namespace talvo::testing
