// The detail queries of TalvoContract.Contract, on both engines.
#include <gtest/gtest.h>

#include "foundation/components/component_host.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

// Packs the given C strings, in order, into one array Variant, which is the form the component's
// field-name and filter arguments take.
Variant Names(std::initializer_list<const char*> names) {
  VariantList list;
  for (const char* name : names) list.emplace_back(name);
  return Variant(SafeArray::FromList(std::move(list)));
}

// Each test starts with two headers: header_ carries title, status 25, partner 7, currency and an
// effective date, while second_ has only a title, so its other columns are NULL. Lines are added
// per test through AddLine and always belong to header_.
class ContractQueryTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A skipped database leaves query_ unset, so nothing below may run.
    if (IsSkipped()) return;
    query_ = GetComponent("TalvoContract.Contract");
    Execute(
        "INSERT INTO CONTRACTHEADER (TITLE, HEADERSTATUS, BUSINESSPARTNERID, CURRENCYCODE, "
        "EFFECTIVEDATE) VALUES ('Steel', 25, 7, 'EUR', " +
        db::SqlDate(DateTime::FromParts(2026, 1, 1)) + ")");
    // The new identifier is read as MAX right after each insert, so the second insert must come
    // after this read, or both fields would hold the second header's identifier.
    header_ = QueryValue("SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER").ToLong();
    Execute("INSERT INTO CONTRACTHEADER (TITLE) VALUES ('Second')");
    second_ = QueryValue("SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER").ToLong();
  }

  void AddLine(int32_t line, const std::string& values = "") {
    Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, PRICE, UNIT" +
            std::string(values.empty() ? "" : ", PRODDESC") + ") VALUES (" +
            std::to_string(header_) + "," + std::to_string(line) + "," + std::to_string(line * 10) +
            ",'EA'" + (values.empty() ? "" : "," + values) + ")");
  }

  // Invokes the component method by name with the given arguments, so each test names methods
  // exactly as the component exposes them.
  Variant Call(const char* method, VariantList args) {
    return CallByName(query_, method, std::move(args));
  }

  ObjectPtr query_;
  int32_t header_ = 0;
  int32_t second_ = 0;
};

// Without field names the whole row comes back, keyed by column name in table order, with NULL
// columns turned into empty text. An unknown identifier yields an empty dictionary rather than no
// object.
TEST_F(ContractQueryTest, HeaderDetailsAllColumnsNullsAsEmptyText) {
  DictionaryPtr row = Call("GetContractHeaderDetails", {Variant(header_)}).AsDictionary();
  EXPECT_EQ(row->Item(Variant("TITLE")).ToString(), "Steel");
  EXPECT_EQ(row->Item(Variant("HEADERSTATUS")).ToLong(), 25);
  // The status must keep its integer kind, not come back as text.
  EXPECT_EQ(row->Item(Variant("HEADERSTATUS")).type(), VarType::Long);
  EXPECT_EQ(row->Item(Variant("EFFECTIVEDATE")).ToDate(), DateTime::FromParts(2026, 1, 1));
  EXPECT_TRUE(row->Exists(Variant("EXPIRYDATE")));
  EXPECT_EQ(row->Item(Variant("EXPIRYDATE")).type(), VarType::String);  // NULL -> ""
  EXPECT_EQ(row->Keys().At(0).ToString(), "CONTRACTHEADERID");          // table order

  DictionaryPtr none = Call("GetContractHeaderDetails", {Variant(int32_t{999999})}).AsDictionary();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Count(), 0);
}

// Only the named columns are returned, in the order they were asked for, not in table order.
TEST_F(ContractQueryTest, HeaderDetailsWithFieldNames) {
  DictionaryPtr row =
      Call("GetContractHeaderDetails", {Variant(header_), Names({"TITLE", "HEADERSTATUS"})})
          .AsDictionary();
  ASSERT_EQ(row->Count(), 2);
  EXPECT_EQ(row->Keys().At(0).ToString(), "TITLE");
  EXPECT_EQ(row->Keys().At(1).ToString(), "HEADERSTATUS");
  // A name that is no column is refused by the database and raised.
  EXPECT_THROW(Call("GetContractHeaderDetails", {Variant(header_), Names({"NOSUCHCOLUMN"})}),
               Failure);
  // Field names that are not an array fail.
  EXPECT_THROW(Call("GetContractHeaderDetails", {Variant(header_), Variant("TITLE")}), Failure);
}

// Each name is checked as a single column name before any SQL is built. A comma list of two real
// columns, a quoted literal and the empty string are all refused with kInvalidProcedureCall.
TEST_F(ContractQueryTest, CallerTextNeverBecomesSql) {
  for (const char* hostile : {"TITLE FROM CONTRACTHEADER; DELETE FROM CONTRACTHEADER --",
                              "1=1) OR (1", "TITLE,HEADERSTATUS", "'x'", ""}) {
    try {
      Call("GetContractHeaderDetails", {Variant(header_), Names({hostile})});
      FAIL() << hostile;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), err::kInvalidProcedureCall) << hostile;
      EXPECT_NE(failure.description().find("is not a column name"), std::string::npos);
    }
  }
  // Header identifiers must be whole numbers, so SQL text in that array is refused too.
  try {
    Call("getMultipleContractHeaderFields",
         {Variant(SafeArray::FromList({Variant("1) OR (1=1")})), Names({"TITLE"})});
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_NE(failure.description().find("is not a whole number"), std::string::npos);
  }
  // Both headers are still there, so none of the DELETE texts above reached the database.
  EXPECT_EQ(CountRows("CONTRACTHEADER"), 2);
}

// IsLinePresent is false both for a header with no lines and for an identifier that does not
// exist.
TEST_F(ContractQueryTest, LineDetailsAndIsLinePresent) {
  EXPECT_FALSE(Call("IsLinePresent", {Variant(header_)}).ToBool());
  EXPECT_FALSE(Call("IsLinePresent", {Variant(int32_t{424242})}).ToBool());
  AddLine(1, "'Bolts'");
  EXPECT_TRUE(Call("IsLinePresent", {Variant(header_)}).ToBool());
  DictionaryPtr line =
      Call("GetContractLineDetails", {Variant(header_), Variant(int32_t{1})}).AsDictionary();
  EXPECT_EQ(line->Item(Variant("PRODDESC")).ToString(), "Bolts");
  EXPECT_EQ(line->Item(Variant("PRICE")).ToDouble(), 10.0);
  // A name qualified with its table is accepted, and the key comes back as the bare column name.
  DictionaryPtr picked = Call("GetContractLineDetails",
                              {Variant(header_), Variant(int32_t{1}), Names({"CONTRACTLINE.UNIT"})})
                             .AsDictionary();
  EXPECT_EQ(picked->Count(), 1);
  EXPECT_EQ(picked->Item(Variant("UNIT")).ToString(), "EA");
  EXPECT_EQ(Call("GetContractLineDetails", {Variant(header_), Variant(int32_t{9})})
                .AsDictionary()
                ->Count(),
            0);
}

// The result maps each integer line number to an array with one element per requested name.
TEST_F(ContractQueryTest, AllLinesFromHeader) {
  auto lines_of = [&](Variant names) {
    return Call("GetAllLinesFromHeader", {Variant(header_), names});
  };
  // No array, all blank or empty: no dictionary, without touching the database.
  for (Variant names : {Variant("PRICE"), Variant(), Names({"", "  "}), Variant(SafeArray())}) {
    Variant result = lines_of(names);
    EXPECT_TRUE(result.IsObject());
    EXPECT_EQ(result.AsObject(), nullptr);
  }
  // With a valid name but no lines, the result is an empty dictionary, not a null object.
  EXPECT_EQ(lines_of(Names({"PRICE"})).AsDictionary()->Count(), 0);  // no lines yet

  AddLine(1, "'Bolts'");
  AddLine(2);
  DictionaryPtr lines = lines_of(Names({"PRICE", "PRODDESC"})).AsDictionary();
  ASSERT_EQ(lines->Count(), 2);
  EXPECT_TRUE(lines->Exists(Variant(int32_t{2})));
  EXPECT_FALSE(lines->Exists(Variant("2")));  // keys are integers
  const SafeArray& second = lines->Item(Variant(int32_t{2})).AsArray();
  EXPECT_EQ(second.LBound(), 0);
  EXPECT_EQ(second.UBound(), 1);
  EXPECT_EQ(second.At(0).ToDouble(), 20.0);
  EXPECT_EQ(second.At(1).type(), VarType::String);  // NULL -> ""

  // A field asked for twice, and the line number itself, each fill their
  // element (the row is read once for all of them).
  const Variant repeated = lines_of(Names({"PRODDESC", "CONTRACTLINEID", "PRODDESC"}))
                               .AsDictionary()
                               ->Item(Variant(int32_t{1}));
  const SafeArray& first = repeated.AsArray();
  EXPECT_EQ(first.At(0).ToString(), "Bolts");
  EXPECT_EQ(first.At(1).ToLong(), 1);
  EXPECT_EQ(first.At(2).ToString(), "Bolts");
}

// The result holds indexes 0 to the names' upper bound: names at the top of
// the index range would ask for 2^31 elements, which is refused as too
// large (not a wrapped index's "Subscript out of range").
TEST_F(ContractQueryTest, FieldNamesAtOtherBounds) {
  AddLine(1, "'Bolts'");
  // Builds a two-name array whose first index is `lower`, so the names take indexes lower and
  // lower + 1.
  auto names_at = [](int32_t lower, const char* first, const char* second) {
    return Variant(SafeArray::FromList({Variant(first), Variant(second)}, lower));
  };
  const Variant lines =
      Call("GetAllLinesFromHeader", {Variant(header_), names_at(3, "PRICE", "PRODDESC")});
  const Variant first_line = lines.AsDictionary()->Item(Variant(int32_t{1}));
  const SafeArray& line = first_line.AsArray();
  // The names sat at indexes 3 and 4, so the result runs from 0 to 4, and indexes 0 to 2 are left
  // empty.
  EXPECT_EQ(line.UBound(), 4);
  EXPECT_TRUE(line.At(0).IsEmpty());
  EXPECT_EQ(line.At(3).ToDouble(), 10.0);
  EXPECT_EQ(line.At(4).ToString(), "Bolts");

  // Both methods size their result from the names' upper bound, so both must refuse the same
  // bound.
  const Variant ids(SafeArray::FromList({Variant(header_)}));
  const std::pair<const char*, VariantList> calls[] = {
      {"GetAllLinesFromHeader", {Variant(header_), names_at(2147483646, "PRICE", "PRODDESC")}},
      {"getMultipleContractHeaderFields", {ids, names_at(2147483646, "TITLE", "CURRENCYCODE")}},
  };
  for (const auto& [method, args] : calls) {
    try {
      Call(method, args);
      ADD_FAILURE() << method << " answered";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), err::kOutOfMemory) << method << ": " << failure.description();
    }
  }
}

// Before any breakup is stored, the result is empty. Afterwards, the first dimension holds the
// fields and the second holds one breakup per column.
TEST_F(ContractQueryTest, PriceAndDiscountBreakupsInQuantityOrder) {
  EXPECT_TRUE(
      Call("GetPriceDiscountBreakups", {Variant(header_), Variant(int32_t{1}), Variant(int32_t{1})})
          .IsEmpty());
  // The rows go in out of quantity order, at 100, 10 and 50, priced quantity / 10, that is 10, 1
  // and 5, so the sorted result shows that the method does the ordering.
  for (int quantity : {100, 10, 50}) {
    Execute(
        "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) VALUES (" +
        std::to_string(header_) + ",1," + std::to_string(quantity) + "," +
        std::to_string(quantity / 10) + ")");
  }
  Execute(
      "INSERT INTO CONTRACTDISCOUNT (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, DISCPERC) VALUES "
      "(" +
      std::to_string(header_) + ",1,5,2.5)");
  Variant prices = Call("GetPriceDiscountBreakups",
                        {Variant(header_), Variant(int32_t{1}), Variant(int32_t{1})});
  const SafeArray& table = prices.AsArray();
  ASSERT_EQ(table.Dimensions(), 2);
  EXPECT_EQ(table.UBound(1), 1);
  EXPECT_EQ(table.UBound(2), 2);
  EXPECT_EQ(table.At(0, 0).ToDouble(), 10.0);
  EXPECT_EQ(table.At(0, 1).ToDouble(), 50.0);
  EXPECT_EQ(table.At(0, 2).ToDouble(), 100.0);
  // Row 1 of column 2 is the price of quantity 100, which is 100 / 10 = 10.
  EXPECT_EQ(table.At(1, 2).ToDouble(), 10.0);

  // Any kind but PRICE reads the discount table; NULL stays NULL.
  const SafeArray discounts =
      Call("GetPriceDiscountBreakups", {Variant(header_), Variant(int32_t{1}), Variant(int32_t{3})})
          .AsArray();
  // The discount table yields three rows per breakup, one more than prices. The third was never
  // filled, so it stays NULL.
  EXPECT_EQ(discounts.UBound(1), 2);
  EXPECT_EQ(discounts.At(1, 0).ToDouble(), 2.5);
  EXPECT_TRUE(discounts.At(2, 0).IsNull());
}

// Entries are keyed by attribute code. Each value is an array of unit, value and text value, with
// NULL shown as empty text.
TEST_F(ContractQueryTest, UserData) {
  Execute(
      "INSERT INTO CONTRACTUSERDATA (CONTRACTHEADERID, CONTRACTLINEID, ATTRIBUTECODE, VALUE, "
      "UNITCODE) "
      "VALUES (" +
      std::to_string(header_) + ",1,'COLOR','red','EA')");
  // The doubled quote is SQL escaping and is stored as a single apostrophe.
  Execute(
      "INSERT INTO CONTRACTUSERDATA (CONTRACTHEADERID, CONTRACTLINEID, ATTRIBUTECODE, TEXTVALUE) "
      "VALUES (" +
      std::to_string(header_) + ",1,'NOTE','it''s fine')");
  DictionaryPtr all =
      Call("GetContractUserData", {Variant(header_), Variant(int32_t{1})}).AsDictionary();
  ASSERT_EQ(all->Count(), 2);
  const SafeArray& color = all->Item(Variant("COLOR")).AsArray();
  EXPECT_EQ(color.At(0).ToString(), "EA");
  EXPECT_EQ(color.At(1).ToString(), "red");
  EXPECT_EQ(color.At(2).ToString(), "");
  DictionaryPtr one =
      Call("GetContractUserData", {Variant(header_), Variant(int32_t{1}), Variant("note")})
          .AsDictionary();
  ASSERT_EQ(one->Count(), 1);  // text compares without regard to case
  EXPECT_EQ(one->Item(Variant("NOTE")).AsArray().At(2).ToString(), "it's fine");
  EXPECT_EQ(
      Call("GetContractUserData", {Variant(header_), Variant(int32_t{2})}).AsDictionary()->Count(),
      0);
}

// Identifier 987654 matches no header and is left out, not given an empty entry. Unlike the detail
// query, NULL columns keep their NULL here.
TEST_F(ContractQueryTest, MultipleHeaderFieldsKeepNull) {
  Variant ids(SafeArray::FromList({Variant(header_), Variant(second_), Variant(int32_t{987654})}));
  DictionaryPtr headers =
      Call("getMultipleContractHeaderFields", {ids, Names({"TITLE", "EXPIRYDATE"})}).AsDictionary();
  ASSERT_EQ(headers->Count(), 2);
  const SafeArray& first = headers->Item(Variant(header_)).AsArray();
  EXPECT_EQ(first.At(0).ToString(), "Steel");
  EXPECT_TRUE(first.At(1).IsNull());
  // An empty identifier list is refused the same way on both engines.
  EXPECT_THROW(Call("getMultipleContractHeaderFields", {Variant(SafeArray()), Names({"TITLE"})}),
               Failure);
}

// With no schedule rows at all, the method returns no object rather than an empty dictionary.
TEST_F(ContractQueryTest, DeliverySchedulesGroupedByLine) {
  EXPECT_EQ(Call("GetContractDeliverySchedule", {Variant(header_)}).AsObject(), nullptr);
  // Each delivery falls on the given March day at 08:30, so the tests can check that the time of
  // day is kept.
  auto schedule = [&](int line, int day, double quantity) {
    Execute(
        "INSERT INTO CONTRACTDELSCHEDULE (CONTRACTHEADERID, CONTRACTLINEID, DELIVERYDATE, "
        "QUANTITY) "
        "VALUES (" +
        std::to_string(header_) + "," + std::to_string(line) + "," +
        db::SqlDate(DateTime::FromParts(2026, 3, day, 8, 30, 0)) + "," + db::SqlDouble(quantity) +
        ")");
  };
  schedule(2, 1, 1);
  schedule(1, 2, 2);
  schedule(2, 3, 3);
  schedule(1, 4, 4);
  schedule(2, 5, 5);
  DictionaryPtr all = Call("GetContractDeliverySchedule", {Variant(header_)}).AsDictionary();
  ASSERT_EQ(all->Count(), 2);
  EXPECT_EQ(all->Item(Variant(int32_t{1})).AsArray().UBound(2), 1);
  const SafeArray& second = all->Item(Variant(int32_t{2})).AsArray();
  EXPECT_EQ(second.UBound(1), 1);
  EXPECT_EQ(second.UBound(2), 2);
  // Characters from index 11 of the ISO text are the time part, after the date and the separator.
  EXPECT_EQ(second.At(0, 0).ToDate().ToIso().substr(11), "08:30:00");  // time of day kept
  // When a line number is given, only that line's schedule is returned.
  DictionaryPtr one =
      Call("GetContractDeliverySchedule", {Variant(header_), Variant(int32_t{1})}).AsDictionary();
  ASSERT_EQ(one->Count(), 1);
  EXPECT_TRUE(one->Exists(Variant(int32_t{1})));
}

}  // namespace
}  // namespace talvo
