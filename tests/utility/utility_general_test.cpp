// TalvoUtility.General: posted forms, delimiters, locale texts from ICU,
// time validation and minute comparisons; the posted form's JSON form.
#include <gtest/gtest.h>

#include "app/all_components.h"
#include "app/json_codec.h"
#include "foundation/components/component_host.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "utility/general/general.h"
#include "utility/general/locale_texts.h"
#include "utility/general/time_text.h"
#include "utility/posted_form/posted_form.h"

namespace talvo::utility {
namespace {

// Builds a DateTime from calendar parts, with the time of day defaulting to midnight, so that each
// case below reads as a date and time.
talvo::DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return talvo::DateTime::FromParts(y, mo, d, h, mi, s);
}

class UtilityGeneralTest : public ::testing::Test {
 protected:
  // Registers every component before each test, because later tests fetch "TalvoUtility.General"
  // by name with GetComponent, while general_ is called directly without name dispatch.
  void SetUp() override { RegisterAllComponents(); }
  General general_;
};

TEST_F(UtilityGeneralTest, Delimiters) {
  struct Case {
    const char* text;
    bool reserved;
  } cases[] = {{"a|b", true},  {"x#nrd#y", true}, {"#NRD#", true},  {"a#b", false},
               {"NRD", false}, {"", false},       {"#NR D#", false}};
  // The cases show that "|" anywhere, or "#NRD#" in any letter case, counts as reserved, while a
  // lone "#", "NRD" without its hashes, an empty text or a blank inside the hashes does not.
  for (const Case& c : cases) EXPECT_EQ(general_.CheckForDelimiters(c.text), c.reserved) << c.text;
}

TEST_F(UtilityGeneralTest, FormVariablesJoinEveryValue) {
  PostedForm form;
  // Add returns the form, so calls chain; "Code" and "code" fold into one field with two values,
  // which GetFormVariable joins in posting order: "ab" then "cd" gives "abcd".
  form.Add("Code", "ab").Add("code", "cd").Add("Name", "Ärger");
  EXPECT_EQ(form.Count(), 2);  // one field, posted twice, in any case
  EXPECT_EQ(general_.GetFormVariable(form, "CODE"), "abcd");
  EXPECT_EQ(general_.GetFormVariable(form, "missing"), "");
  // The limit is checked against the joined text: "abcd" is four characters, so it passes at 4 and
  // fails at 3.
  EXPECT_TRUE(general_.ValidateFormVarForLength(form, "code", 4));
  EXPECT_FALSE(general_.ValidateFormVarForLength(form, "code", 3));
  // Characters, not bytes: "Ärger" is five characters in six bytes.
  EXPECT_TRUE(general_.ValidateFormVarForLength(form, "Name", 5));
  // An absent field reads as empty text of length 0, so a limit of 0 passes.
  EXPECT_TRUE(general_.ValidateFormVarForLength(form, "missing", 0));
}

TEST_F(UtilityGeneralTest, FormFieldsByName) {
  auto form = PostedForm::Create();
  form->Add("colour", std::vector<std::string>{"red", "blue"});
  // Item by name ignores case and returns a field object whose own Item is 1-based: Item(2) is
  // "blue", and Item(0) throws a Failure.
  ObjectPtr field = CallByName(form, "Item", {Variant("COLOUR")}).AsObject();
  EXPECT_EQ(CallByName(field, "Count").ToLong(), 2);
  EXPECT_EQ(CallByName(field, "Item", {Variant(int32_t{2})}).ToString(), "blue");
  EXPECT_THROW(CallByName(field, "Item", {Variant(int32_t{0})}), Failure);
  // An unknown name gives an empty field with Count 0, not a failure.
  ObjectPtr absent = CallByName(form, "Item", {Variant("size")}).AsObject();
  EXPECT_EQ(CallByName(absent, "Count").ToLong(), 0);
  // Key(1) returns the name as it was first added, with its original case.
  EXPECT_EQ(CallByName(form, "Key", {Variant(int32_t{1})}).ToString(), "colour");
}

TEST_F(UtilityGeneralTest, FormFromJsonTaggedOrPlain) {
  // The tagged form keeps order, case-insensitive names and several values.
  Variant tagged =
      json::DecodeText(R"({"$form":[["colour",["red","blue"]],["HTMLFORMNAME","order"]]})");
  auto form = PostedForm::FromVariant(tagged);
  EXPECT_EQ(form->Values("COLOUR"), (std::vector<std::string>{"red", "blue"}));
  // Encoding writes every value as an array, so the single value "order" comes back as ["order"]
  // even though it was decoded from a plain string.
  EXPECT_EQ(json::Dump(json::Encode(tagged)),
            R"({"$form":[["colour",["red","blue"]],["HTMLFORMNAME",["order"]]]})");
  // Decoding rejects a tagged form whose values are not strings, and one given as an object
  // instead of a list of name and value pairs.
  EXPECT_THROW(json::DecodeText(R"({"$form":[["colour",[1]]]})"), json::JsonDecodeError);
  EXPECT_THROW(json::DecodeText(R"({"$form":{"colour":"red"}})"), json::JsonDecodeError);

  // A plain object arrives as a dictionary and is read as a form by name.
  Variant plain = json::DecodeText(R"({"colour":["red","blue"],"size":"L","none":null})");
  ObjectPtr general = GetComponent("TalvoUtility.General");
  // Through CallByName, GetFormVariable also takes a plain dictionary: an array value is joined
  // like a posted field, and a null value reads as empty text.
  EXPECT_EQ(CallByName(general, "GetFormVariable", {plain, Variant("Colour")}).ToString(),
            "redblue");
  EXPECT_EQ(CallByName(general, "GetFormVariable", {plain, Variant("none")}).ToString(), "");
  EXPECT_EQ(CallByName(general, "GetFormVariable", {tagged, Variant("colour")}).ToString(),
            "redblue");
  // A plain text is neither a form nor a dictionary, so the call fails.
  EXPECT_THROW(CallByName(general, "GetFormVariable", {Variant("text"), Variant("x")}), Failure);
}

TEST_F(UtilityGeneralTest, ShortDatesOfTheMainLocales) {
  struct Case {
    int32_t lcid;
    const char* date;
  } cases[] = {
      {1033, "12/31/2004"}, {1031, "31.12.2004"}, {1036, "31/12/2004"},
      {1041, "2004/12/31"}, {1051, "31.12.2004"},  // ICU's "d. M. y" without its blanks
      {1029, "31.12.2004"},                        // ICU's two-digit year written in full
  };
  for (const Case& c : cases) {
    // Without the third argument only the date is written; with true, the time follows as a
    // two-digit hour and minute with the seconds dropped, so 09:05:59 becomes "09:05".
    EXPECT_EQ(general_.DateTime(At(2004, 12, 31, 14, 5), c.lcid), c.date) << c.lcid;
    EXPECT_EQ(general_.DateTime(At(2004, 12, 31, 9, 5, 59), c.lcid, true),
              std::string(c.date) + " 09:05")
        << c.lcid;
  }
  // Locale 1033 writes the month and day without leading zeros: 5 March 2024 gives "3/5/2024".
  EXPECT_EQ(general_.DateTime(At(2024, 3, 5), 1033), "3/5/2024");
  // The date type's calendar is Gregorian before 1582 too.
  EXPECT_EQ(general_.DateTime(At(1500, 3, 1), 1031), "01.03.1500");
}

// One test per entry of the override table in locale_texts.cpp.
TEST_F(UtilityGeneralTest, ShortDateOverrides) {
  // ShortDatePattern exposes the pattern that DateTime then applies: "d-M-yyyy" leaves day and
  // month unpadded ("5-3-2024"), while "dd/MM/yyyy" pads them ("05/03/2024").
  EXPECT_EQ(ShortDatePattern(1043), "d-M-yyyy");
  EXPECT_EQ(general_.DateTime(At(2024, 3, 5), 1043), "5-3-2024");
  EXPECT_EQ(ShortDatePattern(3082), "dd/MM/yyyy");
  EXPECT_EQ(general_.DateTime(At(2024, 3, 5), 3082), "05/03/2024");
  EXPECT_EQ(ShortDatePattern(1042), "yyyy-MM-dd");
  EXPECT_EQ(general_.DateTime(At(2024, 3, 5), 1042), "2024-03-05");
}

TEST_F(UtilityGeneralTest, TimeSeparators) {
  struct Case {
    int32_t lcid;
    const char* separator;
  } cases[] = {{1033, ":"}, {1031, ":"}, {1036, ":"}, {1041, ":"},
               {1035, "."}, {99999, ""}, {0, ""},     {-1, ""}};
  // An unknown, zero or negative locale gives an empty separator rather than a failure, unlike
  // DateTime in the next test.
  for (const Case& c : cases) EXPECT_EQ(general_.GetTimeSeparator(c.lcid), c.separator) << c.lcid;
}

TEST_F(UtilityGeneralTest, UnknownLocalesFailClearly) {
  for (int32_t lcid : {99999, 0}) {
    try {
      general_.DateTime(At(2024, 3, 5), lcid);
      // Reached only when DateTime did not throw; a thrown Failure skips this line and has its
      // description checked instead.
      FAIL() << lcid;
    } catch (const Failure& failure) {
      // The description names both the locale number and the method tag, so the caller can see
      // which call failed and why.
      EXPECT_NE(failure.description().find("locale identifier " + std::to_string(lcid)),
                std::string::npos);
      EXPECT_NE(failure.description().find(" METHOD: TalvoUtility.General.DateTime"),
                std::string::npos);
    }
    // getValidTimeString fails for these locales as well.
    EXPECT_THROW(general_.getValidTimeString(Variant("7"), lcid), Failure);
  }
}

TEST_F(UtilityGeneralTest, ValidTimeStrings) {
  struct Case {
    int32_t lcid;
    const char* text;
    const char* valid;  // nullptr: Null
  } cases[] = {
      {1033, "7", "07:00"},      {1033, "7:5", "07:05"},     {1033, "07:30", "07:30"},
      {1033, "9:5", "09:05"},    {1033, "9", "09:00"},       {1033, "0:0", "00:00"},
      {1033, "23:59", "23:59"},  {1033, " 7 : 5 ", "07:05"}, {1033, "24:00", nullptr},
      {1033, "12:60", nullptr},  {1033, "1:2:3", nullptr},   {1033, "ab", nullptr},
      {1033, "9:5:00", nullptr}, {1033, "7.5", nullptr},     {1033, "1e1", nullptr},
      {1033, "-1", nullptr},     {1033, "+7", nullptr},      {1033, "007", nullptr},
      {1033, "7:", nullptr},     {1033, ":5", nullptr},      {1033, " ", nullptr},
      {1035, "7.5", "07.05"},    {1035, "7:5", nullptr},
  };
  for (const Case& c : cases) {
    // Cases show that an hour alone gets ":00", that each part is padded to two digits, and that
    // blanks around the parts are trimmed; hour 24, minute 60, a third part, signs, exponents, the
    // three-digit "007" and an empty side all give Null.
    Variant result = general_.getValidTimeString(Variant(c.text), c.lcid);
    if (c.valid) {
      EXPECT_EQ(result.ToString(), c.valid) << c.text;
    } else {
      EXPECT_TRUE(result.IsNull()) << c.text << " gave " << DisplayText(result);
    }
  }
  // No hour part at all.
  EXPECT_THROW(general_.getValidTimeString(Variant(""), 1033), Failure);
}

TEST_F(UtilityGeneralTest, SplittingNeverLoopsOnAnEmptySeparator) {
  // SplitNoCase ignores letter case in the separator, so "H" splits "7h5"; an empty separator
  // returns the whole text as one piece, and an empty text gives no pieces.
  EXPECT_EQ(SplitNoCase("7h5", "H"), (std::vector<std::string>{"7", "5"}));
  EXPECT_EQ(SplitNoCase("7:5", ""), (std::vector<std::string>{"7:5"}));
  EXPECT_TRUE(SplitNoCase("", ":").empty());
  // With no separator, an hour alone still passes and its parts are joined with nothing between
  // them ("0700"), but "7:5" is not split and so is not valid.
  EXPECT_EQ(ValidTimeText("7", ""), std::optional<std::string>("0700"));
  EXPECT_EQ(ValidTimeText("7:5", ""), std::nullopt);
}

TEST_F(UtilityGeneralTest, MinutePrecisionComparisons) {
  struct Case {
    talvo::DateTime first, second;
    bool on_or_before, on_or_after;
  } cases[] = {
      {At(2024, 3, 5, 10, 15, 59), At(2024, 3, 5, 10, 15, 0), true, true},  // same minute
      {At(2024, 3, 5, 10, 15), At(2024, 3, 5, 10, 15), true, true},
      {At(2024, 3, 5, 10, 15), At(2024, 3, 5, 10, 16), true, false},
      {At(2024, 3, 5, 10, 16), At(2024, 3, 5, 10, 15, 59), false, true},
      {At(2024, 3, 5, 23, 59), At(2024, 3, 6, 0, 0), true, false},  // the day decides
      {At(2024, 3, 6, 0, 0), At(2024, 3, 5, 23, 59), false, true},
      {At(1899, 12, 28, 12, 0), At(1899, 12, 29, 6, 0), true, false},  // before the epoch
  };
  for (const Case& c : cases) {
    // Both comparisons ignore seconds, so 10:15:59 and 10:15:00 are the same minute and both
    // checks hold; across midnight, the later date wins even though its hour is smaller.
    EXPECT_EQ(general_.IsDateTime1OnOrBeforeDateTime2(c.first, c.second), c.on_or_before)
        << c.first.ToIso() << " / " << c.second.ToIso();
    EXPECT_EQ(general_.IsDateTime1OnOrAfterDateTime2(c.first, c.second), c.on_or_after)
        << c.first.ToIso() << " / " << c.second.ToIso();
  }
}

TEST_F(UtilityGeneralTest, IdentifiersAndCallsByName) {
  ObjectPtr general = GetComponent("TalvoUtility.General");
  EXPECT_EQ(CallByName(general, "GetNordeIdentifier").ToString(), "Norde Suite");
  EXPECT_EQ(CallByName(general, "GetTalvoIdentifier").ToString(), "Talvo Contracts");
  // Called by name, the locale may arrive as the text "1031" and is read as a number; the text
  // "German" is not a number and fails.
  EXPECT_EQ(CallByName(general, "DateTime", {Variant(At(2004, 12, 31, 14, 5)), Variant("1031")})
                .ToString(),
            "31.12.2004");
  EXPECT_EQ(CallByName(general, "DateTime",
                       {Variant(At(2004, 12, 31, 14, 5)), Variant(int32_t{1041}), Variant(true)})
                .ToString(),
            "2004/12/31 14:05");
  EXPECT_THROW(CallByName(general, "DateTime", {Variant(At(2004, 1, 1)), Variant("German")}),
               Failure);
}

}  // namespace
}  // namespace talvo::utility
