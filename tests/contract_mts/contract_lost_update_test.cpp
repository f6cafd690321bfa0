// Two callers changing one line (or one header) at the same moment, each a
// different column: after every round the stored row is one that some
// order of the two changes produces, never a mix in which an amount was
// computed from a value the other caller had already replaced.
#include <barrier>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/data_access/connection.h"
#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {
namespace {

constexpr int kRounds = 40;

// Two-dimensional (field, tier) array of price tiers.
Variant PriceTiers(std::initializer_list<std::pair<double, double>> tiers) {
  SafeArray table(0, 1, 0, static_cast<int32_t>(tiers.size()) - 1);
  int32_t j = 0;
  for (const auto& [quantity, price] : tiers) {
    table.At(0, j) = Variant(quantity);
    table.At(1, j) = Variant(price);
    ++j;
  }
  return Variant(std::move(table));
}

class LostUpdateTest : public ContractLineTest {
 protected:
  // Runs `rounds` rounds on two threads: in each round both run `step`
  // (caller 0 and 1) at once, then caller 0 runs `check` alone.  Returns
  // every failure met, steps' and checks' alike.
  std::vector<std::string> RunRounds(const std::function<void(int caller, int round)>& step,
                                     const std::function<std::string(int round)>& check,
                                     int rounds = kRounds) {
    std::vector<std::string> failures;
    std::mutex guard;
    auto note = [&](const std::string& failure) {
      std::lock_guard<std::mutex> lock(guard);
      failures.push_back(failure);
    };
    std::barrier sync(2);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 2; ++caller) {
      callers.emplace_back([&, caller] {
        for (int round = 0; round < rounds; ++round) {
          sync.arrive_and_wait();
          try {
            step(caller, round);
          } catch (const std::exception& failure) {
            note("round " + std::to_string(round) + ": " + failure.what());
          }
          sync.arrive_and_wait();
          if (caller == 0) {
            const std::string mismatch = check(round);
            if (!mismatch.empty()) note("round " + std::to_string(round) + ": " + mismatch);
          }
        }
        db::ClosePooledConnections();  // the thread's sessions end with it
      });
    }
    for (std::thread& thread : callers) thread.join();
    return failures;
  }

  static std::string Mismatch(const char* what, double stored, double expected) {
    if (stored == expected) return {};
    return std::string(what) + " " + std::to_string(stored) + ", expected " +
           std::to_string(expected);
  }
};

TEST_F(LostUpdateTest, QuantityAndPriceChangedAtOnceKeepTheAmount) {
  const int32_t header = NewHeader();
  const int32_t line =
      Create(header, Values({{"QUANTITY", Variant(1.0)}, {"PRICE", Variant(1.0)}}));
  std::vector<std::string> failures = RunRounds(
      [&](int caller, int round) {
        ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
        const char* column = caller == 0 ? "QUANTITY" : "PRICE";
        CallByName(lines, "UpdateContractLine",
                   {Variant(header), Variant(Values({{column, Variant(double(round + 2))}})),
                    Variant(line)});
      },
      [&](int round) {
        const double both = round + 2;
        return Mismatch("LINEAMOUNT", Number(header, line, "LINEAMOUNT"), both * both);
      });
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures.front();
}

// The line takes its price from its tiers: one caller moves its quantity
// across them while the other reprices them.  Whichever commits last, the
// line shows the price of its tier as stored and the amount of that price.
TEST_F(LostUpdateTest, QuantityAndTierPricesChangedAtOnceKeepTheLineOnItsTier) {
  const int32_t header = NewHeader();
  const int32_t line =
      Create(header, Values({{"QUANTITY", Variant(5.0)}, {"PRICE", Variant(1.0)}}));
  CallByName(lines_, "AddPriceBreakup",
             {Variant(header), Variant(line), Array({Variant(1.0), Variant(100.0)})});
  CallByName(lines_, "AddPriceBreakup",
             {Variant(header), Variant(line), Array({Variant(10.0), Variant(200.0)})});
  std::vector<std::string> failures = RunRounds(
      [&](int caller, int round) {
        ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
        if (caller == 0) {
          const double quantity = round % 2 == 0 ? 20.0 : 5.0;
          CallByName(
              lines, "UpdateContractLine",
              {Variant(header), Variant(Values({{"QUANTITY", Variant(quantity)}})), Variant(line)});
        } else {
          CallByName(lines, "UpdatePriceBreakUps",
                     {Variant(header), Variant(line),
                      PriceTiers({{1.0, 101.0 + round}, {10.0, 201.0 + round}})});
        }
      },
      [&](int round) {
        const double quantity = Number(header, line, "QUANTITY");
        const double price = quantity < 10 ? 101.0 + round : 201.0 + round;
        std::string mismatch = Mismatch("PRICE", Number(header, line, "PRICE"), price);
        if (mismatch.empty()) {
          mismatch = Mismatch("LINEAMOUNT", Number(header, line, "LINEAMOUNT"), quantity * price);
        }
        return mismatch;
      },
      // Both writers must read before either commits: a rarer overlap.
      4 * kRounds);
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures.front();
}

// One caller changes the currency (which converts the stored limits), the
// other sets a new maximum: the maximum is the new one, converted or not
// depending on which came first, never the old one converted.
TEST_F(LostUpdateTest, CurrencyAndLimitChangedAtOnceKeepTheNewLimit) {
  ObjectPtr currency = GetComponent("MerexCommon.Currency");
  CallByName(currency, "SetRate",
             {Variant("EUR"), Variant("USD"), Variant("2026-01-01"), Variant(2.0)});
  ObjectPtr contract = GetComponent("TalvoContractMTS.Contract");
  std::vector<int32_t> headers;
  for (int round = 0; round < kRounds; ++round) {
    headers.push_back(
        CallByName(
            contract, "CreateContractHeader",
            {Variant(Values({{"CURRENCYCODE", Variant("EUR")}, {"MAXAMOUNT", Variant(1.0)}}))})
            .ToLong());
  }
  std::vector<std::string> failures = RunRounds(
      [&](int caller, int round) {
        ObjectPtr contract = GetComponent("TalvoContractMTS.Contract");
        DictionaryPtr change = caller == 0 ? Values({{"CURRENCYCODE", Variant("USD")}})
                                           : Values({{"MAXAMOUNT", Variant(7.0)}});
        CallByName(contract, "UpdateContractHeader", {Variant(headers[round]), Variant(change)});
      },
      [&](int round) -> std::string {
        const Variant maximum = QueryValue(
            "SELECT MAXAMOUNT FROM CONTRACTHEADER WHERE "
            "CONTRACTHEADERID = " +
            std::to_string(headers[round]));
        if (maximum.ToDouble() == 7.0 || maximum.ToDouble() == 14.0) return {};
        return "MAXAMOUNT " + maximum.ToString() + ", expected 7 or 14";
      });
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures.front();
}

}  // namespace
}  // namespace talvo::testing
