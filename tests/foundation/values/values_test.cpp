/*
 * Unit tests of the value types, with no database: Variant conversions and the failure number each
 * refused conversion raises, DateTime serials and text parsing, the settable Clock, SafeArray
 * bounds and size limits, IndexRange iteration, and Dictionary key matching, order and reference
 * semantics. Refusals are checked by number through FailureNumber, which runs an action and
 * answers the number of the Failure it throws, or 0 when nothing is thrown. The Clock test fixes
 * the time and then clears it, so no other test sees a fixed clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/index_range.h"
#include "foundation/values/safe_array.h"

namespace talvo {
namespace {

// Only Failure is caught; any other exception reaches the test framework as an error of the test.
int32_t FailureNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

TEST(VariantConversion, TextAndNumbers) {
  EXPECT_EQ(Variant("42").ToLong(), 42);
  EXPECT_EQ(Variant(" -7 ").ToLong(), -7);
  EXPECT_DOUBLE_EQ(Variant("2.5").ToDouble(), 2.5);
  EXPECT_DOUBLE_EQ(Variant("1E+3").ToDouble(), 1000.0);
  EXPECT_EQ(Variant(2.5).ToLong(), 2);  // half to even
  EXPECT_EQ(Variant(3.5).ToLong(), 4);
  EXPECT_EQ(Variant(-2.5).ToLong(), -2);
  // True converts to -1, the same value that ToBool reads as true in "-1" below.
  EXPECT_EQ(Variant(true).ToLong(), -1);
  EXPECT_EQ(Variant().ToLong(), 0);
  EXPECT_EQ(Variant(int32_t{12}).ToString(), "12");
  EXPECT_EQ(Variant(0.1).ToString(), "0.1");
  EXPECT_EQ(Variant(2.5).ToString(), "2.5");
  EXPECT_EQ(Variant(true).ToString(), "True");
  EXPECT_EQ(Variant().ToString(), "");
  // Currency is a scaled integer with four decimals: 125000 reads as 12.5, and "12.3456" becomes
  // 123456.
  EXPECT_EQ(Variant(Currency::FromScaled(125000)).ToString(), "12.5");
  EXPECT_EQ(Variant("12.3456").ToCurrency().scaled, 123456);
  EXPECT_TRUE(Variant("true").ToBool());
  EXPECT_TRUE(Variant("-1").ToBool());
  EXPECT_FALSE(Variant("0").ToBool());
  EXPECT_FALSE(Variant(int32_t{0}).ToBool());
}

TEST(VariantConversion, FailuresCarryTheirNumbers) {
  EXPECT_EQ(FailureNumber([] { Variant("abc").ToLong(); }), err::kTypeMismatch);
  EXPECT_EQ(FailureNumber([] { Variant("").ToDouble(); }), err::kTypeMismatch);
  EXPECT_EQ(FailureNumber([] { Variant("yes").ToBool(); }), err::kTypeMismatch);
  // 3e10 is beyond the 32-bit range of ToLong; ToInteger is narrower, since 40000 fits ToLong but
  // overflows there.
  EXPECT_EQ(FailureNumber([] { Variant(3e10).ToLong(); }), err::kOverflow);
  EXPECT_EQ(FailureNumber([] { Variant(int32_t{40000}).ToInteger(); }), err::kOverflow);
  // Null cannot become text, whereas Empty gives "" as tested above.
  EXPECT_EQ(FailureNumber([] { Variant::Null().ToString(); }), err::kInvalidUseOfNull);
  EXPECT_EQ(FailureNumber([] { Variant("x").ToDate(); }), err::kTypeMismatch);
  // Asking for the wrong kind raises different numbers: type mismatch for an array, object
  // required for a dictionary.
  EXPECT_EQ(FailureNumber([] { Variant(int32_t{1}).AsArray(); }), err::kTypeMismatch);
  EXPECT_EQ(FailureNumber([] { Variant("x").AsDictionary(); }), err::kObjectRequired);
}

TEST(VariantKinds, BlankAndMissing) {
  EXPECT_TRUE(Variant().IsBlank());
  EXPECT_TRUE(Variant::Null().IsBlank());
  EXPECT_TRUE(Variant("   ").IsBlank());
  EXPECT_FALSE(Variant("\t").IsBlank());  // only spaces are trimmed away
  EXPECT_FALSE(Variant(int32_t{0}).IsBlank());
  EXPECT_TRUE(Variant::Missing().IsMissing());
  // StrictEquals tells Missing from Empty, and also a 16-bit from a 32-bit integer of the same
  // value.
  EXPECT_FALSE(Variant::Missing().StrictEquals(Variant()));
  EXPECT_FALSE(Variant(int16_t{3}).StrictEquals(Variant(int32_t{3})));
}

TEST(DateTimeValue, SerialsPartsAndText) {
  // A serial counts whole days from the epoch at 0, with the time of day as the fraction: noon
  // adds 0.5.
  DateTime epoch = DateTime::FromParts(1899, 12, 30);
  EXPECT_EQ(epoch.serial, 0.0);
  DateTime day = DateTime::FromParts(2026, 12, 11);
  EXPECT_EQ(day.serial, 46367.0);
  DateTime noon = DateTime::FromParts(2026, 12, 11, 12, 0, 0);
  EXPECT_EQ(noon.serial, 46367.5);
  EXPECT_EQ(noon.ToIso(), "2026-12-11 12:00:00");
  EXPECT_EQ(noon.DateOnly().ToIso(), "2026-12-11");
  EXPECT_EQ(Variant("2026-12-11").ToDate(), day);
  EXPECT_EQ(Variant("12/11/2026 12:00").ToDate(), noon);
  // An impossible day is refused as no value instead of rolling into the next month.
  EXPECT_FALSE(DateTime::Parse("2026-02-30").has_value());
  EXPECT_EQ(DateTime::FromParts(2024, 2, 29).ToParts().day, 29);
  // Before the epoch: one day earlier is serial -1.
  EXPECT_EQ(DateTime::FromParts(1899, 12, 29).serial, -1.0);
}

// The fixed-width form is read digit by digit and everything else by the
// general reader: both must answer alike at the edges of the form.
TEST(DateTimeValue, TextsReadAsDatesOrRefused) {
  // A case without a value must be refused; ASSERT_EQ ends the test on a mismatch in presence, so
  // *c.expected is only read when a value exists.
  const DateTime day = DateTime::FromParts(2024, 3, 31);
  const DateTime time = DateTime::FromParts(2024, 3, 31, 12, 34, 56);
  const struct {
    const char* text;
    std::optional<DateTime> expected;
  } cases[] = {
      {"2024-03-31", day},
      {"  2024-03-31", day},
      {"2024-3-31", day},  // the loose form
      {"03/31/2024", day},
      {"2024-03-31 12:34:56", time},
      {"2024-03-31T12:34:56", time},
      {"2024-03-31 12:34:56.789", time},  // fractions are dropped
      {"2024-03-31T12:34:56Z", time},
      {"2024-03-31 12:34:56.5Z ", time},
      {"2024-03-31 12:34", DateTime::FromParts(2024, 3, 31, 12, 34, 0)},
      {"2024-03-31Z", std::nullopt},  // a zone without a time
      {"2024-03-31 ", std::nullopt},  // a blank where the time would start
      {"2024-03-31 12:34:56+02", std::nullopt},
      {"2024-02-30", std::nullopt},
      {"2024-03-31 24:00:00", std::nullopt},
      {"2024-03-31 12:60:00", std::nullopt},
      {"20240-03-31", std::nullopt},
      {"2024-03-31x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<DateTime> read = DateTime::Parse(c.text);
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (read) {
      EXPECT_EQ(*read, *c.expected);
    }
  }
}

TEST(DateTimeValue, ClockCanBeFixed) {
  // Fixes both Now and Today; Today keeps only the date part.
  Clock::Set(DateTime::FromParts(2026, 1, 15, 9, 30, 0));
  EXPECT_EQ(Clock::Now().ToIso(), "2026-01-15 09:30:00");
  EXPECT_EQ(Clock::Today().ToIso(), "2026-01-15");
  // Clearing returns Now to the running clock, checked below by a serial far past the epoch.
  Clock::Set(std::nullopt);
  EXPECT_GT(Clock::Now().serial, 40000.0);
}

TEST(SafeArrayValue, BoundsAndAccess) {
  // Bounds are inclusive, 1 to 3; the array has one dimension, so a two-index access fails as
  // well.
  SafeArray one(1, 3);
  EXPECT_EQ(one.LBound(), 1);
  EXPECT_EQ(one.UBound(), 3);
  one.At(1) = Variant("a");
  EXPECT_EQ(FailureNumber([&] { one.At(0); }), err::kSubscriptOutOfRange);
  EXPECT_EQ(FailureNumber([&] { one.At(4); }), err::kSubscriptOutOfRange);
  EXPECT_EQ(FailureNumber([&] { one.At(1, 1); }), err::kSubscriptOutOfRange);

  SafeArray empty;
  // An array without elements answers UBound -1.
  EXPECT_EQ(empty.UBound(), -1);
  EXPECT_EQ(empty.size(), 0u);
}

TEST(SafeArrayValue, GrowingTheSecondIndexKeepsContents) {
  // Bounds are 0 to 1 on the first index and 0 to 0 on the second; RedimPreserve(2) raises only
  // the second upper bound to 2, keeping each stored cell and leaving the new ones Empty.
  SafeArray table(0, 1, 0, 0);
  table.At(0, 0) = Variant(int32_t{10});
  table.At(1, 0) = Variant(1.5);
  table.RedimPreserve(2);
  table.At(0, 2) = Variant(int32_t{30});
  EXPECT_EQ(table.UBound(2), 2);
  EXPECT_EQ(table.At(0, 0).ToLong(), 10);
  EXPECT_EQ(table.At(1, 0).ToDouble(), 1.5);
  EXPECT_TRUE(table.At(1, 1).IsEmpty());
  EXPECT_EQ(table.At(0, 2).ToLong(), 30);
}

// Bounds whose element count overflows 32 bits (or the product 64 bits), or
// that ask for more than the limit, fail before any storage is taken.
TEST(SafeArrayValue, SizesAboveTheLimitAreRefused) {
  constexpr int32_t kLow = std::numeric_limits<int32_t>::min();
  constexpr int32_t kHigh = std::numeric_limits<int32_t>::max();
  // Worked sizes: kLow to kHigh is 2^32 indexes; 0 to 4095 by 0 to 4096 is 4096 × 4097 = 16781312
  // elements, above kMaxElements; the last case is one element above the limit.
  const std::vector<std::function<void()>> too_large = {
      [] { SafeArray(kLow, kHigh); },
      [] { SafeArray(kLow, kHigh, kLow, kHigh); },
      [] { SafeArray(0, -1, kLow, kHigh); },  // no elements, yet 2^32 indexes to walk
      [] { SafeArray(0, 4095, 0, 4096); },    // 16781312 elements
      [] { SafeArray(1, static_cast<int32_t>(SafeArray::kMaxElements) + 1); },
  };
  for (const auto& make : too_large) EXPECT_EQ(FailureNumber(make), err::kOutOfMemory);

  SafeArray grown(0, 0, 0, 0);
  grown.At(0, 0) = Variant("kept");
  // The refused growth leaves the second upper bound and the contents as they were.
  EXPECT_EQ(FailureNumber([&] { grown.RedimPreserve(kHigh); }), err::kOutOfMemory);
  EXPECT_EQ(grown.UBound(2), 0);  // unchanged by the refused growth
  EXPECT_EQ(grown.At(0, 0).ToString(), "kept");

  // A list whose last index would pass 2147483647.
  EXPECT_EQ(FailureNumber([] {
              // The second argument is the lower bound: two elements from kHigh would need the
              // index kHigh + 1, which is refused as out of range rather than out of memory.
              SafeArray::FromList({Variant(1), Variant(2)}, kHigh);
            }),
            err::kSubscriptOutOfRange);
}

TEST(SafeArrayValue, IndexesVisitEveryIndexOnceUpToTheTopOfTheRange) {
  constexpr int32_t kHigh = std::numeric_limits<int32_t>::max();
  constexpr int32_t kLow = std::numeric_limits<int32_t>::min();
  // Iterating an IndexRange must stop at its upper bound even when that is kHigh, where a 32-bit
  // counter would wrap around.
  auto visited = [](IndexRange range) {
    std::vector<int32_t> indexes;
    for (int32_t i : range) indexes.push_back(i);
    return indexes;
  };
  SafeArray top = SafeArray::FromList({Variant("a"), Variant("b")}, kHigh - 1);
  EXPECT_EQ(visited(top.Indexes()), (std::vector<int32_t>{kHigh - 1, kHigh}));
  // The second dimension holds only the index kHigh, visited exactly once.
  SafeArray table(0, 1, kHigh, kHigh);
  EXPECT_EQ(visited(table.Indexes(2)), (std::vector<int32_t>{kHigh}));
  EXPECT_EQ(visited(table.Indexes(1)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(visited(IndexRange(kLow, kLow)), (std::vector<int32_t>{kLow}));
  EXPECT_TRUE(IndexRange(5, 4).empty());
  // size() is 64-bit because the full 32-bit range holds 2^32 indexes.
  EXPECT_EQ(IndexRange(kLow, kHigh).size(), int64_t{1} << 32);
  // top has one dimension, so asking for the indexes of a second one is out of range.
  EXPECT_EQ(FailureNumber([&] { top.Indexes(2); }), err::kSubscriptOutOfRange);
}

TEST(VariantConversion, NumbersAndDatesOutsideTheirKinds) {
  // "nan" and "inf" read as numbers by the C++ library, but are no number
  // text of the system's.
  for (const char* text : {"NaN", "nan", "inf", "-Infinity"}) {
    EXPECT_EQ(FailureNumber([&] { Variant(text).ToDouble(); }), err::kTypeMismatch) << text;
  }
  // Serials beyond what a date can hold overflow, whether given as a number, as number text or as
  // NaN; 2958465.5 is the largest shown to convert.
  EXPECT_EQ(FailureNumber([] { Variant(1e300).ToDate(); }), err::kOverflow);
  EXPECT_EQ(FailureNumber([] { Variant("2958466").ToDate(); }), err::kOverflow);
  EXPECT_EQ(FailureNumber([] { Variant(std::nan("")).ToDate(); }), err::kOverflow);
  EXPECT_EQ(Variant(2958465.5).ToDate().ToIso(), "9999-12-31 12:00:00");
  // The lowest valid serial lies between -657435.0, refused, and -657434.99, accepted.
  EXPECT_FALSE(DateTime::IsValidSerial(-657435.0));
  EXPECT_TRUE(DateTime::IsValidSerial(-657434.99));
}

TEST(SafeArrayValue, VariantArraysAreCopiedOnChange) {
  Variant a(SafeArray::FromList({Variant(int32_t{1}), Variant(int32_t{2})}));
  Variant b = a;
  // MutableArray gives b its own array before the write, so a still holds 1.
  b.MutableArray().At(0) = Variant(int32_t{9});
  EXPECT_EQ(a.AsArray().At(0).ToLong(), 1);
  EXPECT_EQ(b.AsArray().At(0).ToLong(), 9);
}

TEST(DictionaryValue, KeysCompareByKindAndValue) {
  auto dic = Dictionary::Create();
  dic->Add(Variant(int32_t{3}), Variant("three"));
  // Number keys match across integer widths and doubles, which is why adding 3.0 below fails as a
  // duplicate of the key 3.
  EXPECT_TRUE(dic->Exists(Variant(3.0)));  // numbers compare by value
  EXPECT_TRUE(dic->Exists(Variant(int16_t{3})));
  EXPECT_FALSE(dic->Exists(Variant("3")));  // text is never a number key
  dic->Add(Variant("3"), Variant("text three"));
  dic->Add(Variant("Key"), Variant(int32_t{1}));
  EXPECT_FALSE(dic->Exists(Variant("KEY")));  // case-sensitive by default
  EXPECT_EQ(dic->Count(), 3);
  EXPECT_EQ(FailureNumber([&] { dic->Add(Variant(3.0), Variant()); }), err::kKeyAlreadyExists);

  // Text compare mode matches keys regardless of case, unlike the default mode above.
  auto text = Dictionary::Create(Dictionary::CompareMode::Text);
  text->Add(Variant("Key"), Variant(int32_t{1}));
  EXPECT_TRUE(text->Exists(Variant("KEY")));
}

TEST(DictionaryValue, OrderItemsAndRemoval) {
  auto dic = Dictionary::Create();
  for (const char* key : {"b", "a", "c"}) dic->Add(Variant(key), Variant(key));
  // SetItem on an existing key keeps its place and on a new key appends it; removing b then leaves
  // a, c, d in that order.
  dic->SetItem(Variant("a"), Variant(int32_t{1}));
  dic->SetItem(Variant("d"), Variant(int32_t{4}));
  dic->Remove(Variant("b"));
  SafeArray keys = dic->Keys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys.At(0).ToString(), "a");
  EXPECT_EQ(keys.At(1).ToString(), "c");
  EXPECT_EQ(keys.At(2).ToString(), "d");
  EXPECT_EQ(dic->Item(Variant("a")).ToLong(), 1);
  EXPECT_TRUE(dic->Item(Variant("zz")).IsEmpty());
  EXPECT_FALSE(dic->Exists(Variant("zz")));  // reading an absent key adds nothing
  EXPECT_EQ(FailureNumber([&] { dic->Remove(Variant("zz")); }), err::kElementNotFound);
  // An array cannot serve as a key.
  EXPECT_EQ(FailureNumber([&] { dic->Add(Variant(SafeArray(0, 0)), Variant()); }),
            err::kTypeMismatch);
}

TEST(DictionaryValue, ReferenceSemantics) {
  auto dic = Dictionary::Create();
  // The Variant holds the same dictionary, not a copy: a by-value Variant argument still changes
  // dic, unlike the array copy above.
  Variant held(dic);
  auto change = [](Variant argument) {
    argument.AsDictionary()->SetItem(Variant("k"), Variant(1.5));
  };
  change(held);
  EXPECT_EQ(dic->Item(Variant("k")).ToDouble(), 1.5);

  VariantList args{Variant("x"), Variant(int32_t{5})};
  // Invoke reaches the dictionary's methods by name; with k from above, Add of x makes the count
  // 2.
  dic->Invoke("Add", args);
  VariantList count_args;
  EXPECT_EQ(dic->Invoke("Count", count_args).ToLong(), 2);
}

}  // namespace
}  // namespace talvo
