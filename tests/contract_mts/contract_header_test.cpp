// Creating and changing contract headers, currency conversion of their
// limits and the rate store behind it, on both engines.
#include <gtest/gtest.h>

#include "foundation/components/component_host.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

// The error number UpdateContractHeader fails with when the header id is unknown.
constexpr int32_t kHeaderDoesNotExist = -2147218976;

// Keys are added exactly as spelled, so tests can pass lower- and mixed-case column names.
DictionaryPtr Values(std::initializer_list<std::pair<const char*, Variant>> entries) {
  auto values = Dictionary::Create();
  for (const auto& [key, value] : entries) values->Add(Variant(key), value);
  return values;
}

class ContractHeaderTest : public testing::DatabaseTest {
 protected:
  // A skipped database returns before the clock is fixed or any component is fetched. The clock is
  // fixed at 10:15 on 2026-12-11, so date defaults can be compared against that day.
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    Clock::Set(DateTime::FromParts(2026, 12, 11, 10, 15, 0));
    contract_ = GetComponent("TalvoContractMTS.Contract");
    currency_ = GetComponent("MerexCommon.Currency");
  }
  // Resetting the clock with nullopt keeps the fixed time from leaking into later tests.
  void TearDown() override {
    Clock::Set(std::nullopt);
    DatabaseTest::TearDown();
  }

  int32_t Create(const DictionaryPtr& values) {
    return CallByName(contract_, "CreateContractHeader", {Variant(values)}).ToLong();
  }
  void Update(int32_t id, const DictionaryPtr& values) {
    CallByName(contract_, "UpdateContractHeader", {Variant(id), Variant(values)});
  }
  // The column name is spliced into the SQL; the tests pass only fixed names.
  Variant Column(int32_t id, const std::string& column) {
    return QueryValue("SELECT " + column +
                      " FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " + std::to_string(id));
  }
  void SetRate(const char* from, const char* to, const char* date, double rate) {
    CallByName(currency_, "SetRate", {Variant(from), Variant(to), Variant(date), Variant(rate)});
  }

  ObjectPtr contract_;
  ObjectPtr currency_;
};

// Defaults are written to the table and also back into the caller's dictionary: ORIGIN 1, today's
// creation and effective dates, status 5 and VALUECONTROL 0. A second create then gets a larger
// id.
TEST_F(ContractHeaderTest, EmptyDictionaryGetsDefaultsWrittenBack) {
  auto values = Dictionary::Create();
  int32_t id = Create(values);
  EXPECT_GT(id, 0);
  EXPECT_EQ(Column(id, "ORIGIN").ToLong(), 1);
  EXPECT_EQ(Column(id, "CREATIONDATE").ToDate(), DateTime::FromParts(2026, 12, 11));  // no time
  EXPECT_EQ(Column(id, "EFFECTIVEDATE").ToDate(), DateTime::FromParts(2026, 12, 11));
  EXPECT_EQ(Column(id, "HEADERSTATUS").ToLong(), 5);  // a draft that can be submitted
  EXPECT_EQ(Column(id, "VALUECONTROL").ToLong(), 0);
  EXPECT_EQ(values->Item(Variant("ORIGIN")).ToLong(), 1);
  EXPECT_TRUE(values->Exists(Variant("CREATIONDATE")));
  EXPECT_TRUE(values->Exists(Variant("EFFECTIVEDATE")));
  EXPECT_GT(Create(Dictionary::Create()), id);
}

// The caller's 2020 creation date is replaced by today's. Whitespace-only or empty text is stored
// as NULL, and the caller's entry is set to Null. Other values are stored as given.
TEST_F(ContractHeaderTest, CreationDateIsAlwaysTodayOtherValuesAsGiven) {
  auto values = Values({{"CREATIONDATE", Variant(DateTime::FromParts(2020, 1, 1))},
                        {"EFFECTIVEDATE", Variant("2027-02-01")},
                        {"TITLE", Variant("   ")},
                        {"EXPIRYDATE", Variant("")},
                        {"CURRENCYCODE", Variant("EUR")},
                        {"MAXAMOUNT", Variant(500.0)}});
  int32_t id = Create(values);
  EXPECT_EQ(Column(id, "CREATIONDATE").ToDate(), DateTime::FromParts(2026, 12, 11));
  EXPECT_EQ(Column(id, "EFFECTIVEDATE").ToDate(), DateTime::FromParts(2027, 2, 1));
  EXPECT_TRUE(Column(id, "TITLE").IsNull());
  EXPECT_TRUE(Column(id, "EXPIRYDATE").IsNull());
  EXPECT_TRUE(values->Item(Variant("TITLE")).IsNull());  // the replacement stays with the caller
  EXPECT_EQ(Column(id, "MAXAMOUNT").ToDouble(), 500.0);
}

// A flag left blank (an unticked box arrives as "") is "not set": stored as
// 0 both on create and on update, while the caller's dictionary holds Null.
TEST_F(ContractHeaderTest, DefaultsRecogniseKeysInAnyCase) {
  // Lower- and mixed-case keys are matched to their columns: origin 2 and effectiveDate are kept,
  // creationdate is still replaced by today, and the dictionary keeps its three entries.
  auto values = Values({{"origin", Variant(int32_t{2})},
                        {"effectiveDate", Variant("2027-02-01")},
                        {"creationdate", Variant("2020-01-01")}});
  int32_t id = Create(values);
  EXPECT_EQ(Column(id, "ORIGIN").ToLong(), 2);
  EXPECT_EQ(Column(id, "EFFECTIVEDATE").ToDate(), DateTime::FromParts(2027, 2, 1));
  EXPECT_EQ(Column(id, "CREATIONDATE").ToDate(), DateTime::FromParts(2026, 12, 11));
  EXPECT_EQ(values->Count(), 3);  // no second entry under the upper-case name
}

TEST_F(ContractHeaderTest, BlankFlagIsStoredAsNotSet) {
  // Empty text and Null for a flag both store 0, while the caller's VALUECONTROL entry becomes
  // Null. On update, a lower-case key holding only spaces resets the flag from the 1 set directly
  // to 0.
  auto values = Values({{"VALUECONTROL", Variant("")}, {"EXPORTED", Variant::Null()}});
  int32_t id = Create(values);
  EXPECT_EQ(Column(id, "VALUECONTROL").ToLong(), 0);
  EXPECT_EQ(Column(id, "EXPORTED").ToLong(), 0);
  EXPECT_TRUE(values->Item(Variant("VALUECONTROL")).IsNull());
  Execute("UPDATE CONTRACTHEADER SET VALUECONTROL = 1 WHERE CONTRACTHEADERID = " +
          std::to_string(id));
  Update(id, Values({{"valuecontrol", Variant("  ")}, {"TITLE", Variant("")}}));
  EXPECT_EQ(Column(id, "VALUECONTROL").ToLong(), 0);
  EXPECT_TRUE(Column(id, "TITLE").IsNull());  // a column without a default stays NULL
}

// The failure's description names the component and the method, and the unknown key leaves no
// header row behind.
TEST_F(ContractHeaderTest, UnknownColumnFailsAndWritesNothing) {
  try {
    Create(Values({{"NOSUCHCOLUMN", Variant(int32_t{1})}}));
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_NE(failure.description().find("TalvoContractMTS.Contract.CreateContractHeader"),
              std::string::npos);
  }
  EXPECT_EQ(CountRows("CONTRACTHEADER"), 0);
}

// The missing header is detected before any write. The failure carries the number, a fixed source
// string and a description containing the DESC text.
TEST_F(ContractHeaderTest, UpdateOfMissingHeaderFailsBeforeWriting) {
  try {
    Update(777777, Values({{"TITLE", Variant("x")}}));
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kHeaderDoesNotExist);
    EXPECT_EQ(failure.source(), "Talvo Contracts");
    EXPECT_NE(failure.description().find(" DESC: Contract Header does not exist."),
              std::string::npos);
  }
}

// A key shaped like SQL that would also set HEADERSTATUS is refused as a column name, and TITLE
// keeps its stored value.
TEST_F(ContractHeaderTest, UpdateRefusesKeysThatAreNoColumnNames) {
  int32_t id = Create(Values({{"TITLE", Variant("Original")}}));
  EXPECT_THROW(Update(id, Values({{"TITLE='x', HEADERSTATUS", Variant(int32_t{25})}})), Failure);
  EXPECT_EQ(Column(id, "TITLE").ToString(), "Original");
}

TEST_F(ContractHeaderTest, CurrencyChangeConvertsStoredLimits) {
  // Two EUR-to-USD rates: 1.1 in force from 2026-01-01, and 9.9 from the day after the fixed
  // clock. Conversions therefore use 1.1, turning 100 into 110 and 500 into 550.
  SetRate("EUR", "USD", "2026-01-01", 1.1);
  SetRate("EUR", "USD", "2026-12-12", 9.9);  // not yet in force today
  struct Case {
    const char* name;
    Variant min, max;                // stored limits (Null: no limit)
    DictionaryPtr update;            // what the caller changes
    Variant expect_min, expect_max;  // stored afterwards
  };
  // A limit the caller supplies is stored as given, while a stored limit the caller leaves alone
  // is converted. Limits of 0 and NULL stay as they are.
  std::vector<Case> cases = {
      {"changed code converts both", Variant(100.0), Variant(500.0),
       Values({{"CURRENCYCODE", Variant("USD")}}), Variant(110.0), Variant(550.0)},
      {"same code: no conversion", Variant(100.0), Variant(500.0),
       Values({{"CURRENCYCODE", Variant("EUR")}}), Variant(100.0), Variant(500.0)},
      {"same code in another case: no conversion, no rounding", Variant(100.123456), Variant(500.0),
       Values({{"CURRENCYCODE", Variant("eur")}}), Variant(100.123456), Variant(500.0)},
      {"caller's limits win", Variant(100.0), Variant(500.0),
       Values({{"CURRENCYCODE", Variant("USD")}, {"MAXAMOUNT", Variant(42.0)}}), Variant(110.0),
       Variant(42.0)},
      {"keys in lower case are the same columns", Variant(100.0), Variant(500.0),
       Values({{"currencycode", Variant("USD")}, {"maxamount", Variant(42.0)}}), Variant(110.0),
       Variant(42.0)},
      {"zero limits: none", Variant(0.0), Variant(0.0), Values({{"CURRENCYCODE", Variant("USD")}}),
       Variant(0.0), Variant(0.0)},
      {"no limit stays no limit", Variant::Null(), Variant(500.0),
       Values({{"CURRENCYCODE", Variant("USD")}}), Variant::Null(), Variant(550.0)},
      {"both NULL: nothing", Variant::Null(), Variant::Null(),
       Values({{"CURRENCYCODE", Variant("USD")}}), Variant::Null(), Variant::Null()},
  };
  // Each case gets a fresh EUR header, so the cases never share stored limits.
  for (const Case& c : cases) {
    int32_t id = Create(
        Values({{"CURRENCYCODE", Variant("EUR")}, {"MINAMOUNT", c.min}, {"MAXAMOUNT", c.max}}));
    Update(id, c.update);
    Variant min = Column(id, "MINAMOUNT"), max = Column(id, "MAXAMOUNT");
    // Nullness is compared first, and values only when both sides hold numbers, because a NULL
    // limit has no value to compare.
    EXPECT_EQ(min.IsNull(), c.expect_min.IsNull()) << c.name;
    EXPECT_EQ(max.IsNull(), c.expect_max.IsNull()) << c.name;
    if (!min.IsNull() && !c.expect_min.IsNull()) {
      EXPECT_DOUBLE_EQ(min.ToDouble(), c.expect_min.ToDouble()) << c.name;
    }
    if (!max.IsNull() && !c.expect_max.IsNull()) {
      EXPECT_DOUBLE_EQ(max.ToDouble(), c.expect_max.ToDouble()) << c.name;
    }
  }
}

// Both calls share one TransactionScope: the failed update votes abort, Commit then throws, and
// the header created inside the scope is undone along with it.
TEST_F(ContractHeaderTest, FailingUpdateRollsBackInOneScope) {
  int32_t id = Create(Values({{"CURRENCYCODE", Variant("EUR")}, {"MAXAMOUNT", Variant(500.0)}}));
  {
    TransactionScope scope;
    ObjectPtr contract = GetComponent("TalvoContractMTS.Contract");
    int32_t created =
        CallByName(contract, "CreateContractHeader", {Variant(Values({{"TITLE", Variant("new")}}))})
            .ToLong();
    EXPECT_GT(created, id);
    // No rate for GBP: the conversion fails and the call votes abort.
    EXPECT_THROW(CallByName(contract, "UpdateContractHeader",
                            {Variant(id), Variant(Values({{"CURRENCYCODE", Variant("GBP")}}))}),
                 Failure);
    EXPECT_THROW(scope.Commit(), Failure);
  }
  EXPECT_EQ(CountRows("CONTRACTHEADER"), 1);  // the header made in the scope is gone
  EXPECT_EQ(Column(id, "CURRENCYCODE").ToString(), "EUR");
}

// New limits from the caller do not excuse a currency pair without a rate:
// the set limits are converted all the same, and the change fails whole.
TEST_F(ContractHeaderTest, CurrencyWithoutRateFailsEvenWithNewLimits) {
  int32_t id = Create(Values({{"CURRENCYCODE", Variant("EUR")}, {"MINAMOUNT", Variant(100.0)}}));
  EXPECT_THROW(Update(id, Values({{"CURRENCYCODE", Variant("GBP")},
                                  {"MINAMOUNT", Variant(90.0)},
                                  {"MAXAMOUNT", Variant(400.0)}})),
               Failure);
  // The failed update leaves both the EUR code and the stored limit of 100 as they were.
  EXPECT_EQ(Column(id, "CURRENCYCODE").ToString(), "EUR");
  EXPECT_DOUBLE_EQ(Column(id, "MINAMOUNT").ToDouble(), 100.0);
}

TEST_F(ContractHeaderTest, RateStoreDatesInversesAndCase) {
  // The same pair is stored once with lower-case and once with upper-case codes: 2.0 from
  // 2026-01-01 and 4.0 from 2026-06-01.
  SetRate("eur", "usd", "2026-01-01", 2.0);
  SetRate("EUR", "USD", "2026-06-01", 4.0);
  auto convert = [&](const char* from, const char* to, double amount, const char* date) {
    return CallByName(
               currency_, "ConvertAmount",
               {Variant(from), Variant(to), Variant(Currency::FromDouble(amount)), Variant(date)})
        .ToDouble();
  };
  // March uses 2.0, so 10 becomes 20. On 2026-06-01 the newer rate already applies, so 10 becomes
  // 40, whatever the case of the codes.
  EXPECT_DOUBLE_EQ(convert("EUR", "USD", 10, "2026-03-01"), 20.0);
  EXPECT_DOUBLE_EQ(convert("Eur", "usd", 10, "2026-06-01"), 40.0);
  // USD to EUR uses the inverse of the stored pair: 1/2 in March and 1/4 in July.
  EXPECT_DOUBLE_EQ(convert("USD", "EUR", 10, "2026-03-01"), 5.0);  // inverse of the stored pair
  EXPECT_DOUBLE_EQ(convert("USD", "EUR", 1, "2026-07-01"), 0.25);
  // Three times the converted 0.25 equals 0.75 exactly.
  EXPECT_DOUBLE_EQ(convert("USD", "EUR", 1, "2026-07-01") * 3, 0.75);
  // 0.00001 times 2 is 0.00002, which rounds to 0 at four decimals.
  EXPECT_DOUBLE_EQ(convert("EUR", "USD", 0.00001, "2026-03-01"), 0.0);  // four decimals
  // Converting a currency to itself returns the amount unchanged, even on a date before any rate
  // exists.
  EXPECT_DOUBLE_EQ(convert("EUR", "EUR", 12.5, "2020-01-01"), 12.5);
  try {
    // No rate exists before the first one, and the failure's description names both codes and the
    // date.
    convert("EUR", "USD", 1, "2025-12-31");
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.description(), "No exchange rate from EUR to USD on 2025-12-31");
  }
}

// Sums LINEAMOUNT over the header's lines, 10.5 + 4.5 = 15. An unknown header gives 0 rather than
// a failure.
TEST_F(ContractHeaderTest, TotalLineAmount) {
  int32_t id = Create(Dictionary::Create());
  Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINEAMOUNT) VALUES (" +
          std::to_string(id) + ",1,10.5)");
  Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINEAMOUNT) VALUES (" +
          std::to_string(id) + ",2,4.5)");
  EXPECT_DOUBLE_EQ(CallByName(contract_, "GetTotalLineAmount", {Variant(id)}).ToDouble(), 15.0);
  EXPECT_DOUBLE_EQ(
      CallByName(contract_, "GetTotalLineAmount", {Variant(int32_t{55555})}).ToDouble(), 0.0);
}

}  // namespace
}  // namespace talvo
