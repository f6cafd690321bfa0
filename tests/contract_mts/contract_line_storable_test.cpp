// Contract lines refuse what the engines would store wrongly: a NUL inside
// their texts (PostgreSQL cut it), NaN and infinite prices and quantities
// (SQLite stored NULL, PostgreSQL NaN, and the amount limit was never
// checked), on creation and on update, alike on both engines.
#include <cmath>
#include <limits>
#include <string>

#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {
namespace {

using namespace std::string_literals;

struct Unstorable {
  const char* column;
  Variant value;
};

std::vector<Unstorable> UnstorableLineValues() {
  const double infinity = std::numeric_limits<double>::infinity();
  return {
      {"UNIT", Variant("kg\0g"s)},
      {"COMMCODE", Variant("\0"s)},
      {"REMARK", Variant("remark\0hidden"s)},
      {"PRICE", Variant(std::numeric_limits<double>::quiet_NaN())},
      {"PRICE", Variant(infinity)},
      {"QUANTITY", Variant(-infinity)},
      {"PRICE", Variant("NaN")},
  };
}

TEST_F(ContractLineTest, LinesRefuseValuesTheEnginesWouldStoreWrongly) {
  const int32_t header = NewHeader();
  const int32_t kept = Create(
      header,
      Values({{"PRICE", Variant(2.0)}, {"QUANTITY", Variant(3.0)}, {"UNIT", Variant("pc")}}));
  for (const Unstorable& bad : UnstorableLineValues()) {
    SCOPED_TRACE(bad.column);
    const Failure created = FailureOf([&] { Create(header, Values({{bad.column, bad.value}})); });
    const Failure updated = FailureOf([&] {
      Update(header, Values({{"CONTRACTLINEID", Variant(kept)}, {bad.column, bad.value}}));
    });
    for (const Failure& failure : {created, updated}) {
      EXPECT_TRUE(failure.number() == err::kInvalidProcedureCall ||
                  failure.number() == err::kTypeMismatch)
          << failure.description();
    }
    // A new line names the column; an update computes the line amount from
    // the given number first and may name LINEAMOUNT instead.
    EXPECT_NE(created.description().find(bad.column), std::string::npos) << created.description();
  }
  EXPECT_EQ(CountRows("CONTRACTLINE"), 1);
  EXPECT_EQ(Number(header, kept, "PRICE"), 2.0);
  EXPECT_EQ(Number(header, kept, "LINEAMOUNT"), 6.0);
  EXPECT_EQ(Column(header, kept, "UNIT").ToString(), "pc");
}

}  // namespace
}  // namespace talvo::testing
