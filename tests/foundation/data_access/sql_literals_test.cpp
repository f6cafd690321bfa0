// SQL literal rendering: texts that always stay one literal, numbers that
// read back exactly, whatever the process locale, and the date literal.
#include <gtest/gtest.h>

#include "app/all_components.h"
#include "foundation/components/component_host.h"

#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "foundation/data_access/sql/sql_tokenizer.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"

namespace talvo::db {
namespace {

// TextCase pairs a raw text with the exact literal that both SqlText and SqlString must render for
// it, so one table drives the rendering test and the tokenizer test.
struct TextCase {
  std::string text;
  std::string literal;
};

// Only the quote is doubled; a backslash is copied as it is, so "\\'" becomes a quote, backslash,
// doubled quote and closing quote. Comment markers, semicolons, non-ASCII bytes and control
// characters also pass through inside the quotes.
const TextCase kTexts[] = {
    {"abc", "'abc'"},
    {"", "''"},
    {"O'Brien", "'O''Brien'"},
    {"''", "''''''"},
    {"'", "''''"},
    {"C:\\dir\\", "'C:\\dir\\'"},
    {"a;b--c/*d*/", "'a;b--c/*d*/'"},
    {"x'; DELETE FROM CONTRACTLINE; --", "'x''; DELETE FROM CONTRACTLINE; --'"},
    {"\\'", "'\\'''"},
    {"Müller & Söhne", "'Müller & Söhne'"},
    {"line\nbreak\ttab", "'line\nbreak\ttab'"},
};

TEST(SqlLiteralText, DoublesEveryQuote) {
  for (const TextCase& c : kTexts) {
    EXPECT_EQ(SqlText(c.text), c.literal) << c.text;
    EXPECT_EQ(SqlString(c.text), c.literal) << c.text;
  }
}

// Whatever the text, the literal is one string token from its first byte
// to its last: nothing of the value can end the literal early.
TEST(SqlLiteralText, IsExactlyOneLiteral) {
  for (const TextCase& c : kTexts) {
    const std::string literal = SqlText(c.text);
    // The literal is tokenized as SQL; one token of kind String that ends at the literal's last
    // byte shows that a value like "x'; DELETE ..." cannot close the string early.
    const sql::TokenList tokens(literal);
    ASSERT_EQ(tokens.size(), 1u) << literal;
    EXPECT_EQ(tokens[0].kind, sql::TokenKind::String) << literal;
    EXPECT_EQ(tokens[0].end, literal.size()) << literal;
  }
}

TEST(SqlLiteralText, RejectsNulCharacter) {
  // The length is given so that the NUL and "cd" stay in the string; built from the character
  // pointer alone, it would stop at "ab".
  const std::string with_nul("ab\0cd", 5);
  // Both renderers are taken by address and must refuse the same text with the same number, source
  // and description.
  for (auto render : {&SqlText, &SqlString}) {
    try {
      render(with_nul);
      // Reached only when the call returns instead of throwing.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), err::kInvalidProcedureCall);
      EXPECT_EQ(failure.source(), "");
      EXPECT_EQ(failure.description(), "A text holding a NUL character cannot be stored");
    }
  }
}

TEST(SqlLiteralLong, DecimalDigits) {
  EXPECT_EQ(SqlLong(0), "0");
  EXPECT_EQ(SqlLong(7), "7");
  EXPECT_EQ(SqlLong(-1), "-1");
  EXPECT_EQ(SqlLong(std::numeric_limits<int32_t>::max()), "2147483647");
  // The minimum checks the one int32 value whose magnitude has no positive int32 counterpart.
  EXPECT_EQ(SqlLong(std::numeric_limits<int32_t>::min()), "-2147483648");
}

struct DoubleCase {
  double value;
  const char* text;
};

// Each value maps to its shortest text, with the exponent signed and at least two digits: 1e-7
// gives "1e-07", 1e20 gives "1e+20", and 3.0 gives "3" with no point.
const DoubleCase kDoubles[] = {
    {2.5, "2.5"},    {0.1, "0.1"},
    {1e-7, "1e-07"}, {123456789.123, "123456789.123"},
    {-2.5, "-2.5"},  {-0.1, "-0.1"},
    {3.0, "3"},      {1e20, "1e+20"},
    {0.0, "0"},      {1234.5678, "1234.5678"},
};

double ReadBack(const std::string& text) {
  double value = 0;
  // from_chars ignores the process locale, so this parse checks the text itself rather than what
  // the current locale would accept.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ec, std::errc()) << text;
  // The whole text must be consumed; trailing characters after the number fail here.
  EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
  return value;
}

TEST(SqlLiteralDouble, ShortestText) {
  for (const DoubleCase& c : kDoubles) EXPECT_EQ(SqlDouble(c.value), c.text);
}

TEST(SqlLiteralDouble, ReadsBackExactly) {
  // Thirds, DBL_MAX, DBL_MIN and the subnormal 5e-324 need up to 17 significant digits to come
  // back as the same double.
  const double values[] = {0.1,     1e-7,    123456789.123, -123456789.123,    1.0 / 3.0,
                           2.0 / 3, DBL_MAX, -DBL_MAX,      DBL_MIN,           5e-324,
                           0.3,     4.35,    1e15 + 0.5,    9007199254740993.0};
  for (double value : values) {
    const std::string text = SqlDouble(value);
    EXPECT_EQ(ReadBack(text), value) << text;
    // A comma in the text would mean a locale decimal separator leaked in.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
  }
}

TEST(SqlLiteralDouble, RejectsInfinityAndNaN) {
  // Infinity and NaN have no finite decimal form, so SqlDouble must throw rather than render them.
  for (double value :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    try {
      SqlDouble(value);
      ADD_FAILURE() << "no failure for " << value;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), err::kInvalidProcedureCall);
    }
  }
}

// Restores the process locale when the test ends, pass or fail.
class ScopedCLocale {
 public:
  // Passing nullptr only queries the locale. The result is copied because the pointer setlocale
  // returns may be overwritten by the next call.
  ScopedCLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {}
  ~ScopedCLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  std::string saved_;
};

TEST(SqlLiteralDouble, IgnoresDecimalCommaLocale) {
  ScopedCLocale restore;
  // The names are tried in order, since systems spell the German locale differently; the first one
  // accepted is kept.
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro", "German"};
  bool set = false;
  for (const char* name : names) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      set = true;
      break;
    }
  }
  if (!set) GTEST_SKIP() << "no German locale installed";
  char printed[32];
  std::snprintf(printed, sizeof printed, "%g", 2.5);
  // This proves the locale really prints a decimal comma; otherwise the loop below would pass
  // without testing anything.
  ASSERT_STREQ(printed, "2,5") << "the locale does not use a decimal comma";
  for (const DoubleCase& c : kDoubles) EXPECT_EQ(SqlDouble(c.value), c.text);
}

TEST(SqlLiteralDate, CallsTalvoDate) {
  // Seconds are always written, and every field is zero-padded.
  EXPECT_EQ(SqlDate(DateTime::FromParts(2024, 1, 31)), "TALVO_DATE('2024-01-31 00:00:00')");
  EXPECT_EQ(SqlDate(DateTime::FromParts(2024, 2, 29, 13, 5, 9)),
            "TALVO_DATE('2024-02-29 13:05:09')");
  EXPECT_EQ(SqlDate(DateTime::FromParts(1899, 12, 30)), "TALVO_DATE('1899-12-30 00:00:00')");
  EXPECT_EQ(SqlDate(DateTime::FromParts(1800, 6, 1, 23, 59, 59)),
            "TALVO_DATE('1800-06-01 23:59:59')");
  EXPECT_EQ(SqlDate(DateTime::FromSerial(0.5)), "TALVO_DATE('1899-12-30 12:00:00')");
  // The year is padded to four digits, so the year 100 renders as "0100".
  EXPECT_EQ(SqlDate(DateTime::FromParts(100, 1, 1)), "TALVO_DATE('0100-01-01 00:00:00')");
  EXPECT_EQ(SqlDate(DateTime::FromParts(9999, 12, 31, 23, 59, 59)),
            "TALVO_DATE('9999-12-31 23:59:59')");
}

// A serial past the year 9999 rendered as the year 2030437201 before.
TEST(SqlLiteralDate, RejectsDatesOutsideTheYears100To9999) {
  // Each serial, NaN included, must be refused with this number and description rather than
  // rendered as some year.
  for (double serial : {1e300, -1e300, 2958466.0, -657435.0, std::nan("")}) {
    try {
      SqlDate(DateTime::FromSerial(serial));
      ADD_FAILURE() << "no failure for " << serial;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), err::kInvalidProcedureCall);
      EXPECT_EQ(failure.description(), "A date outside the years 100 to 9999 cannot be stored");
    }
  }
}

}  // namespace
}  // namespace talvo::db

namespace talvo {
namespace {

TEST(SqlLiteralComponent, RendersByName) {
  // Registration has to run before GetComponent, so that the name resolves to the component that
  // exposes the renderers.
  RegisterAllComponents();
  ObjectPtr renderer = GetComponent("MerexLibrary.Utilities");
  // By name, each renderer gives the same text as the direct call, e.g. "it's" becomes 'it''s'.
  EXPECT_EQ(CallByName(renderer, "SqlString", {Variant("it's")}).ToString(), "'it''s'");
  EXPECT_EQ(CallByName(renderer, "SqlText", {Variant("a")}).ToString(), "'a'");
  EXPECT_EQ(CallByName(renderer, "SqlLong", {Variant(int32_t{-7})}).ToString(), "-7");
  EXPECT_EQ(CallByName(renderer, "SqlDouble", {Variant(2.5)}).ToString(), "2.5");
  EXPECT_EQ(
      CallByName(renderer, "SqlDate", {Variant(DateTime::FromParts(2026, 12, 11))}).ToString(),
      "TALVO_DATE('2026-12-11 00:00:00')");
}

}  // namespace
}  // namespace talvo
