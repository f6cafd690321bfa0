// Two callers adding lines to one header at the same moment: every line is
// kept, under a number of its own, whether each call is its own
// transaction or each caller adds several lines in one transaction.
#include <thread>
#include <vector>

#include "foundation/components/object_context.h"
#include "foundation/data_access/connection.h"
#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {
namespace {

constexpr int kCallers = 2;
constexpr int kLinesPerCaller = 15;

class ContractLineConcurrencyTest : public ContractLineTest {
 protected:
  // Runs `add_lines` on kCallers threads at once; returns the failures
  // they met (empty when none).
  std::vector<std::string> RunCallers(const std::function<void(int caller)>& add_lines) {
    std::vector<std::string> failures(kCallers);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
      callers.emplace_back([&, caller] {
        try {
          add_lines(caller);
        } catch (const std::exception& failure) {
          failures[caller] = failure.what();
        }
        db::ClosePooledConnections();  // the thread's sessions end with it
      });
    }
    for (std::thread& thread : callers) thread.join();
    std::vector<std::string> met;
    for (const std::string& failure : failures) {
      if (!failure.empty()) met.push_back(failure);
    }
    return met;
  }

  // Every caller's lines are there, numbered 1..n without a gap or a twin.
  void ExpectEveryLineNumberedOnce(int32_t header) {
    const std::string where = "CONTRACTHEADERID = " + std::to_string(header);
    const int32_t expected = kCallers * kLinesPerCaller;
    EXPECT_EQ(CountRows("CONTRACTLINE", where), expected);
    EXPECT_EQ(QueryValue("SELECT COUNT(DISTINCT CONTRACTLINEID) FROM CONTRACTLINE WHERE " + where)
                  .ToLong(),
              expected);
    EXPECT_EQ(QueryValue("SELECT MAX(CONTRACTLINEID) FROM CONTRACTLINE WHERE " + where).ToLong(),
              expected);
    for (int caller = 0; caller < kCallers; ++caller) {
      EXPECT_EQ(CountRows("CONTRACTLINE",
                          where + " AND REMARK = 'caller " + std::to_string(caller) + "'"),
                kLinesPerCaller);
    }
  }

  static DictionaryPtr LineOf(int caller) {
    return Values({{"REMARK", Variant("caller " + std::to_string(caller))},
                   {"QUANTITY", Variant(1.0)},
                   {"PRICE", Variant(2.0)}});
  }
};

TEST_F(ContractLineConcurrencyTest, EachCallItsOwnTransaction) {
  const int32_t header = NewHeader();
  std::vector<std::string> failures = RunCallers([&](int caller) {
    ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
    for (int i = 0; i < kLinesPerCaller; ++i) {
      CallByName(lines, "CreateContractLine", {Variant(header), Variant(LineOf(caller))});
    }
  });
  EXPECT_TRUE(failures.empty()) << failures.front();
  ExpectEveryLineNumberedOnce(header);
}

TEST_F(ContractLineConcurrencyTest, EachCallerOneTransaction) {
  const int32_t header = NewHeader();
  std::vector<std::string> failures = RunCallers([&](int caller) {
    TransactionScope scope;
    ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
    std::vector<int32_t> numbers;
    for (int i = 0; i < kLinesPerCaller; ++i) {
      numbers.push_back(
          CallByName(lines, "CreateContractLine", {Variant(header), Variant(LineOf(caller))})
              .ToLong());
      // Give the other caller a chance to run between two lines.
      std::this_thread::yield();
    }
    scope.Commit();
    // One caller's lines are consecutive: the other waited for its commit.
    for (size_t i = 1; i < numbers.size(); ++i) {
      if (numbers[i] != numbers[i - 1] + 1) throw std::runtime_error("numbers interleaved");
    }
  });
  EXPECT_TRUE(failures.empty()) << failures.front();
  ExpectEveryLineNumberedOnce(header);
}

TEST_F(ContractLineConcurrencyTest, TheKeyRefusesATwin) {
  const int32_t header = NewHeader();
  InsertLine(header, 1);
  EXPECT_THROW(InsertLine(header, 1), Failure);
  EXPECT_EQ(CountRows("CONTRACTLINE"), 1);
}

}  // namespace
}  // namespace talvo::testing
