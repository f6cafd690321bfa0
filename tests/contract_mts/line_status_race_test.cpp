// Two callers activating overlapping lines of one partner at the same
// moment, each in a transaction of its own: exactly one of the lines
// becomes Active, the other is refused, on both engines.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/components/object_context.h"
#include "foundation/data_access/connection.h"
#include "foundation/data_access/lib_data_access.h"
#include "tests/support/line_status_fixture.h"

namespace talvo::testing {
namespace {

class LineActivationRaceTest : public LineStatusTest {};

TEST_F(LineActivationRaceTest, OnlyOneOfTwoOverlappingLinesBecomesActive) {
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    const int32_t partner = 100 + round;
    // Two contracts of one partner, each with a line of the same business
    // for the same year.
    const int32_t headers[2] = {Contract(partner), Contract(partner)};
    for (int32_t header : headers) {
      LineSpec line;
      line.expiry = Day(2026, 12, 31);
      Line(header, 1, line);
    }
    std::atomic<int> ready{0};
    std::string failures[2];
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 2; ++caller) {
      callers.emplace_back([&, caller] {
        try {
          TransactionScope scope;
          ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
          ++ready;
          while (ready.load() < 2) std::this_thread::yield();
          VariantList args{Variant(headers[caller]), Array({Variant(int32_t{1})}), Variant()};
          lines->Invoke("ActivateContractLines", args);
          scope.Commit();
        } catch (const std::exception& failure) {
          failures[caller] = failure.what();
        }
        db::ClosePooledConnections();
      });
    }
    for (std::thread& thread : callers) thread.join();
    EXPECT_EQ(failures[0] + failures[1], "") << "round " << round;
    const int32_t active = Status(headers[0], 1) == kActive ? 1 : 0;
    EXPECT_EQ(active + (Status(headers[1], 1) == kActive ? 1 : 0), 1) << "round " << round;
  }
}

// Each caller makes a contract of its own for the partner and activates a
// line in it before committing: neither sees the other's contract, so the
// partner itself must be held, not only its committed contracts.
TEST_F(LineActivationRaceTest, CallersActivatingInContractsOfTheirOwnMakingTakeTurns) {
  constexpr int kRounds = 6;
  for (int round = 0; round < kRounds; ++round) {
    const int32_t partner = 200 + round;
    std::atomic<int> ready{0};
    std::atomic<int> refused{0};
    int32_t headers[2] = {0, 0};
    std::string failures[2];
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 2; ++caller) {
      callers.emplace_back([&, caller] {
        try {
          TransactionScope scope;
          ObjectPtr contract = GetComponent("TalvoContractMTS.Contract");
          ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
          ++ready;
          while (ready.load() < 2) std::this_thread::yield();
          auto values = Dictionary::Create();
          values->Add(Variant("BUSINESSPARTNERID"), Variant(partner));
          values->Add(Variant("BUYERID"), Variant("buyer"));
          headers[caller] =
              CallByName(contract, "CreateContractHeader", {Variant(values)}).ToLong();
          db::ConnectionPtr connection = GetTalvoConnection();
          connection->Execute(
              "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINESTATUS, "
              "EFFECTIVEDATE, EXPIRYDATE, SHIPFMADDR, PRODID, COMMCODE, ADMINOFFICE) VALUES (" +
              std::to_string(headers[caller]) + ", 1, " + std::to_string(kApproved) + ", " +
              Literal(Day(2026, 1, 1)) + ", " + Literal(Day(2026, 12, 31)) +
              ", 1, 100, 'C1', 'OFF')");
          VariantList args{Variant(headers[caller]), Array({Variant(int32_t{1})}), Variant()};
          lines->Invoke("ActivateContractLines", args);
          if (args[2].IsObject() && args[2].AsObject()) ++refused;
          scope.Commit();
        } catch (const std::exception& failure) {
          failures[caller] = failure.what();
        }
        db::ClosePooledConnections();
      });
    }
    for (std::thread& thread : callers) thread.join();
    EXPECT_EQ(failures[0] + failures[1], "") << "round " << round;
    const int active = (Status(headers[0], 1) == kActive) + (Status(headers[1], 1) == kActive);
    EXPECT_EQ(active, 1) << "round " << round;
    EXPECT_EQ(refused.load(), 1) << "round " << round;
  }
}

}  // namespace
}  // namespace talvo::testing
