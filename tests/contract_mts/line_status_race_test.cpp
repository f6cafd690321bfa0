// Two callers activating overlapping lines of one partner at the same
// moment, each in a transaction of its own: exactly one of the lines
// becomes Active, the other is refused, on both engines.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/components/object_context.h"
#include "foundation/data_access/connection.h"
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

}  // namespace
}  // namespace talvo::testing
