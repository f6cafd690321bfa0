// The JSON encoding of Variant: every kind round-trips through text, the
// hand-typed forms decode to the documented kinds, and bad input fails
// with the path of the offending value.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include <ostream>

#include "app/json_codec.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"

namespace talvo {
namespace {

using json::DecodeText;
using json::Dump;
using json::Encode;

// Same kinds and values all the way down; dictionaries compare by content
// (StrictEquals compares objects by identity, and a decoded dictionary is
// always a new object).  NaN equals NaN here: the bits round-trip.
bool DeepEquals(const Variant& a, const Variant& b) {
  // Kinds are compared first, so an int16 1 and an int32 1 differ although their values match.
  if (a.type() != b.type()) return false;
  // NaN on both sides counts as equal, since NaN == NaN is false.
  if (a.type() == VarType::Double && std::isnan(a.ToDouble())) return std::isnan(b.ToDouble());
  if (a.type() == VarType::Double) {
    // == treats 0.0 and -0.0 as equal, so the sign bit is compared too.
    return a.ToDouble() == b.ToDouble() && std::signbit(a.ToDouble()) == std::signbit(b.ToDouble());
  }
  if (a.IsArray()) {
    const SafeArray& x = a.AsArray();
    const SafeArray& y = b.AsArray();
    // Rank and element count are compared first, then each dimension's bounds. SafeArray(0, 1) and
    // SafeArray(1, 2) both hold two elements but fail on their bounds.
    if (x.Dimensions() != y.Dimensions() || x.size() != y.size()) return false;
    for (int d = 1; d <= x.Dimensions(); ++d) {
      if (x.LBound(d) != y.LBound(d) || x.UBound(d) != y.UBound(d)) return false;
    }
    // Elements are compared in storage order, which lines up only once the bounds agree.
    for (size_t i = 0; i < x.size(); ++i) {
      if (!DeepEquals(x.elements()[i], y.elements()[i])) return false;
    }
    return true;
  }
  if (a.IsObject()) {
    // A non-dictionary object, or an empty reference, casts to null and falls back to
    // StrictEquals.
    auto x = std::dynamic_pointer_cast<Dictionary>(a.AsObject());
    auto y = std::dynamic_pointer_cast<Dictionary>(b.AsObject());
    if (!x || !y) return a.StrictEquals(b);
    // Entries are compared position by position, so the same pairs added in another order differ.
    if (x->compare_mode() != y->compare_mode() || x->Count() != y->Count()) return false;
    for (size_t i = 0; i < x->entries().size(); ++i) {
      if (!DeepEquals(x->entries()[i].key, y->entries()[i].key)) return false;
      if (!DeepEquals(x->entries()[i].value, y->entries()[i].value)) return false;
    }
    return true;
  }
  return a.StrictEquals(b);
}

// Pairs are added in the given order, which is the order the encoder writes and DeepEquals
// compares.
Variant Dict(std::vector<std::pair<Variant, Variant>> entries,
             Dictionary::CompareMode mode = Dictionary::CompareMode::Binary) {
  DictionaryPtr dictionary = Dictionary::Create(mode);
  for (auto& [key, value] : entries) dictionary->Add(key, value);
  return Variant(dictionary);
}

// Each element holds i * 100 + j. Array2D(0, 1, 1, 2) gives (0,1)=1, (1,1)=101, (0,2)=2 and
// (1,2)=102, and the expected text lists these as [1,101,2,102], with the first index varying
// fastest.
Variant Array2D(int32_t l1, int32_t u1, int32_t l2, int32_t u2) {
  SafeArray array(l1, u1, l2, u2);
  for (int32_t j = l2; j <= u2; ++j) {
    for (int32_t i = l1; i <= u1; ++i) array.At(i, j) = Variant(i * 100 + j);
  }
  return Variant(std::move(array));
}

// Every case: the value, and the exact compact text it encodes to.
struct Case {
  // Also serves as the suffix of the generated test name, so it must suit a test name.
  const char* name;
  // A factory, so each test builds a value of its own.
  std::function<Variant()> make;
  // The compact encoding, compared byte for byte.
  const char* text;
};
// Test logs name a case by its name, not by its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// An int32 stays a bare number, while an int16 carries a tag. Whole doubles such as 2.0 are
// tagged, whereas 3e9 is written bare with a trailing .0.
const Case kCases[] = {
    {"empty", [] { return Variant(); }, R"({"$empty":true})"},
    {"null", [] { return Variant::Null(); }, "null"},
    {"missing", [] { return Variant::Missing(); }, R"({"$missing":true})"},
    {"nothing", [] { return Variant(ObjectPtr()); }, R"({"$nothing":true})"},
    {"int16", [] { return Variant(int16_t{5}); }, R"({"$int16":5})"},
    {"int16_min", [] { return Variant(int16_t{-32768}); }, R"({"$int16":-32768})"},
    {"long", [] { return Variant(int32_t{5}); }, "5"},
    {"long_max", [] { return Variant(std::numeric_limits<int32_t>::max()); }, "2147483647"},
    {"long_min", [] { return Variant(std::numeric_limits<int32_t>::min()); }, "-2147483648"},
    {"double", [] { return Variant(1.5); }, "1.5"},
    {"double_tenth", [] { return Variant(0.1); }, "0.1"},
    {"double_whole", [] { return Variant(2.0); }, R"({"$double":2.0})"},
    {"double_negative_zero", [] { return Variant(-0.0); }, R"({"$double":-0.0})"},
    {"double_whole_beyond_long", [] { return Variant(3e9); }, "3000000000.0"},
    {"double_huge", [] { return Variant(1e300); }, "1e+300"},
    {"double_nan", [] { return Variant(std::nan("")); }, R"({"$double":"NaN"})"},
    {"double_infinity", [] { return Variant(-HUGE_VAL); }, R"({"$double":"-Infinity"})"},
    {"currency", [] { return Variant(Currency::FromScaled(123400)); },
     R"({"$currency":"12.3400"})"},
    {"currency_tiny_negative", [] { return Variant(Currency::FromScaled(-1)); },
     R"({"$currency":"-0.0001"})"},
    {"currency_max",
     [] { return Variant(Currency::FromScaled(std::numeric_limits<int64_t>::max())); },
     R"({"$currency":"922337203685477.5807"})"},
    {"currency_min",
     [] { return Variant(Currency::FromScaled(std::numeric_limits<int64_t>::min())); },
     R"({"$currency":"-922337203685477.5808"})"},
    {"date", [] { return Variant(DateTime::FromParts(2026, 12, 11)); },
     R"({"$date":"2026-12-11"})"},
    {"date_time", [] { return Variant(DateTime::FromParts(2026, 12, 11, 14, 0, 0)); },
     R"({"$date":"2026-12-11 14:00:00"})"},
    {"date_fraction_of_second", [] { return Variant(DateTime::FromSerial(46367.123456789)); },
     R"({"$date":46367.123456789})"},
    {"text", [] { return Variant("héllo \"x\""); }, R"("héllo \"x\"")"},
    {"text_empty", [] { return Variant(""); }, R"("")"},
    {"text_like_a_tag", [] { return Variant("$empty"); }, R"("$empty")"},
    {"text_not_utf8", [] { return Variant(std::string("a\xff\xfe")); }, R"({"$bytes":"61fffe"})"},
    {"true", [] { return Variant(true); }, "true"},
    {"false", [] { return Variant(false); }, "false"},
    {"array_empty", [] { return Variant(SafeArray()); }, "[]"},
    {"array_zero_based",
     [] {
       // A zero-based one-dimensional array is written as a plain JSON list.
       return Variant(SafeArray::FromList({Variant(int32_t{1}), Variant("a"), Variant::Null()}));
     },
     R"([1,"a",null])"},
    {"array_one_based",
     [] {
       // A lower bound of 1 cannot be shown by a plain list, so the bounds are written out.
       return Variant(SafeArray::FromList({Variant("a"), Variant("b")}, 1));
     },
     R"({"$array":{"bounds":[[1,2]],"items":["a","b"]}})"},
    {"array_empty_one_based", [] { return Variant(SafeArray(1, 0)); },
     R"({"$array":{"bounds":[[1,0]],"items":[]}})"},
    {"array_2d", [] { return Array2D(0, 1, 1, 2); },
     R"({"$array":{"bounds":[[0,1],[1,2]],"items":[1,101,2,102]}})"},
    {"array_2d_empty_rows", [] { return Variant(SafeArray(0, 3, 0, -1)); },
     R"({"$array":{"bounds":[[0,3],[0,-1]],"items":[]}})"},
    {"array_nested",
     [] {
       // Each level picks its own form. The zero-based inner list stays plain, while SafeArray(5,
       // 5) needs $array and its unset element is written as Empty.
       return Variant(SafeArray::FromList(
           {Variant(SafeArray::FromList({Variant(int16_t{1})})), Variant(SafeArray(5, 5))}));
     },
     R"([[{"$int16":1}],{"$array":{"bounds":[[5,5]],"items":[{"$empty":true}]}}])"},
    {"dict_text_keys",
     [] {
       // Text keys in binary mode make a plain JSON object, kept in insertion order, B before A.
       return Dict({{"B", int32_t{1}}, {"A", "x"}});
     },
     R"({"B":1,"A":"x"})"},
    {"dict_empty", [] { return Dict({}); }, "{}"},
    {"dict_number_keys",
     [] {
       // One key that is not text switches the whole dictionary to a [key, value] list, and each
       // key keeps its own encoding.
       return Dict({{int32_t{3}, "c"}, {int16_t{1}, "a"}, {2.5, "b"}});
     },
     R"({"$dict":[[3,"c"],[{"$int16":1},"a"],[2.5,"b"]]})"},
    {"dict_mixed_keys",
     [] {
       // Text "3" and number 3 are distinct keys, and a plain JSON object could not keep them
       // apart.
       return Dict({{"3", 1.5},
                    {int32_t{3}, Variant::Null()},
                    {true, Variant()},
                    {DateTime::FromParts(2026, 1, 2), Currency::FromScaled(5)}});
     },
     R"({"$dict":[["3",1.5],[3,null],[true,{"$empty":true}],[{"$date":"2026-01-02"},{"$currency":"0.0005"}]]})"},
    {"dict_dollar_key",
     [] {
       // A text key beginning with $ would read back as a tag, so the list form is used.
       return Dict({{"$empty", true}});
     },
     R"({"$dict":[["$empty",true]]})"},
    {"dict_text_compare",
     [] {
       // Text compare mode is written down explicitly, which the plain forms cannot carry.
       return Dict({{"Key", int32_t{1}}}, Dictionary::CompareMode::Text);
     },
     R"({"$dict":{"compare":"text","entries":[["Key",1]]}})"},
    {"dict_key_not_utf8",
     [] {
       // A key that is not valid UTF-8 is written as $bytes hex, just as a text value is.
       return Dict({{std::string("\xe9"), int32_t{1}}});
     },
     R"({"$dict":[[{"$bytes":"e9"},1]]})"},
    {"dict_nested",
     [] {
       // Forms are chosen per dictionary. The one with key 7 uses the list, while its sibling and
       // HDR stay plain objects.
       return Dict({{"LINES",
                     Variant(SafeArray::FromList({Dict({{int32_t{7}, "x"}}), Dict({{"A", 2.0}})}))},
                    {"HDR", Dict({{"Z", Variant::Null()}})}});
     },
     R"({"LINES":[{"$dict":[[7,"x"]]},{"A":{"$double":2.0}}],"HDR":{"Z":null}})"},
};

class JsonRoundTrip : public testing::TestWithParam<Case> {};

// Dump without an indent gives the compact form compared here.
TEST_P(JsonRoundTrip, EncodesToTheDocumentedForm) {
  EXPECT_EQ(Dump(Encode(GetParam().make())), GetParam().text);
}

TEST_P(JsonRoundTrip, DecodesBackToTheIdenticalValue) {
  Variant original = GetParam().make();
  // Both -1 and 2 are passed as indent, so decoding must not depend on layout.
  for (int indent : {-1, 2}) {
    Variant decoded = DecodeText(Dump(Encode(original), indent));
    EXPECT_TRUE(DeepEquals(original, decoded)) << Dump(Encode(decoded));
    // StrictEquals is skipped for objects, which it compares by identity, and for NaN, which is
    // left to DeepEquals.
    if (!original.IsObject() &&
        !(original.type() == VarType::Double && std::isnan(original.ToDouble()))) {
      EXPECT_TRUE(original.StrictEquals(decoded)) << Dump(Encode(decoded));
    }
  }
}

// The fourth argument names each instance by Case::name instead of by an index.
INSTANTIATE_TEST_SUITE_P(EveryKind, JsonRoundTrip, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonCodec, DeepEqualsTellsDifferentValuesApart) {
  // The round-trip test is only as good as its comparison.
  EXPECT_FALSE(DeepEquals(Variant(int16_t{1}), Variant(int32_t{1})));
  // Only the sign-bit check tells these apart.
  EXPECT_FALSE(DeepEquals(Variant(0.0), Variant(-0.0)));
  EXPECT_FALSE(DeepEquals(Variant(SafeArray(0, 1)), Variant(SafeArray(1, 2))));
  // Same pairs, inserted in another order.
  EXPECT_FALSE(DeepEquals(Dict({{"A", 1}, {"B", 2}}), Dict({{"B", 2}, {"A", 1}})));
  EXPECT_FALSE(DeepEquals(Dict({{"A", 1}}), Dict({{"A", 1}}, Dictionary::CompareMode::Text)));
  EXPECT_FALSE(DeepEquals(Variant(), Variant::Missing()));
}

// Hand-typed text and the value it stands for.
struct Typed {
  const char* text;
  std::function<Variant()> expected;
};

// Plain whole numbers within the int32 range decode to int32, and anything else to Double;
// 2147483648 is one past the int32 maximum. Tagged forms accept looser input: a bare number for
// $double or $currency, a leading sign, and other date layouts.
const Typed kTyped[] = {
    {R"("x")", [] { return Variant("x"); }},
    {"true", [] { return Variant(true); }},
    {"null", [] { return Variant::Null(); }},
    {"42", [] { return Variant(int32_t{42}); }},
    {"-7", [] { return Variant(int32_t{-7}); }},
    {"2147483648", [] { return Variant(2147483648.0); }},
    {"18446744073709551615", [] { return Variant(18446744073709551615.0); }},
    {"2.0", [] { return Variant(2.0); }},
    {"1e3", [] { return Variant(1000.0); }},
    {R"({"$double":2})", [] { return Variant(2.0); }},
    {R"({"$currency":"12.34"})", [] { return Variant(Currency::FromScaled(123400)); }},
    {R"({"$currency":"+7"})", [] { return Variant(Currency::FromScaled(70000)); }},
    {R"({"$currency":12})", [] { return Variant(Currency::FromScaled(120000)); }},
    {R"({"$currency":0.1})", [] { return Variant(Currency::FromScaled(1000)); }},
    {R"({"$date":"2026-12-11T14:30"})",
     [] { return Variant(DateTime::FromParts(2026, 12, 11, 14, 30)); }},
    {R"({"$date":"12/11/2026"})", [] { return Variant(DateTime::FromParts(2026, 12, 11)); }},
    {R"({"$dict":{"compare":"binary","entries":[]}})", [] { return Dict({}); }},
    {R"([1, [2.5, "a"]])",
     [] {
       // Plain lists, nested ones too, decode to zero-based arrays.
       return Variant(SafeArray::FromList(
           {Variant(int32_t{1}), Variant(SafeArray::FromList({Variant(2.5), Variant("a")}))}));
     }},
    {R"({"Z": 1, "A": {"$int16": 2}})",
     [] {
       // A plain object decodes to a binary-mode dictionary with its keys in text order, Z before
       // A.
       return Dict({{"Z", int32_t{1}}, {"A", int16_t{2}}});
     }},
};

TEST(JsonCodec, HandTypedFormsDecodeToTheDocumentedKinds) {
  for (const Typed& typed : kTyped) {
    // EXPECT keeps going, so every failing entry is reported in one run.
    Variant decoded = DecodeText(typed.text);
    EXPECT_TRUE(DeepEquals(decoded, typed.expected()))
        << typed.text << " decoded as " << decoded.TypeName() << " " << Dump(Encode(decoded));
  }
}

TEST(JsonCodec, TextDictionaryComparesKeysWithoutCase) {
  Variant decoded = DecodeText(R"({"$dict":{"compare":"text","entries":[["Key",1]]}})");
  // Looking the key up in another case succeeds only because the decoded mode is text.
  EXPECT_TRUE(decoded.AsDictionary()->Exists(Variant("KEY")));
}

// Bad input and a fragment of the message it must produce.
struct Bad {
  const char* text;
  const char* message;
};

// Each message holds the path to the bad value, starting at "value" and adding .member and [index]
// steps. Bounds from -2147483648 to 2147483647 hold 2147483647 + 2147483648 + 1 = 4294967296
// elements. Bounds [0,4095] by [0,4096] hold 4096 × 4097 = 16781312 elements, just over the limit
// of 16777216.
const Bad kBad[] = {
    {"", "value: malformed JSON"},
    {R"("unterminated)", "malformed JSON"},
    {"[1,]", "malformed JSON"},
    {"1 2", "malformed JSON"},
    {"{'a':1}", "malformed JSON"},
    {R"({"A":1,"A":2})", "\"A\" appears twice"},
    {R"({"$int16":40000})", "value.$int16: expected a whole number from -32768 to 32767"},
    {R"({"$int16":1.5})", "expected a whole number"},
    {R"({"$empty":false})", "value.$empty: the only value of this tag is true"},
    {R"({"$double":"two"})", "value.$double: expected a number"},
    {R"({"$currency":"1.23456"})", "value.$currency: expected a decimal text"},
    {R"({"$currency":"1e3"})", "expected a decimal text"},
    {R"({"$currency":"922337203685477.5808"})", "within the currency range"},
    {R"({"$currency":1e300})", "within the currency range"},
    {R"({"$date":"yesterday"})", "value.$date: expected \"YYYY-MM-DD"},
    {R"({"$date":"2026-02-30"})", "value.$date"},
    {R"({"$bytes":"abc"})", "hexadecimal"},
    {R"({"$bytes":"zz"})", "hexadecimal"},
    {R"({"$empty":true,"x":1})", "must be the only member"},
    {R"({"$when":1})", "unknown tag \"$when\""},
    {R"({"$object":"TalvoUtility.String"})", "cannot be passed as JSON"},
    {R"({"$array":{"bounds":[[1,3]],"items":[1,2]}})",
     "value.$array.items: the bounds hold 3 elements, 2 given"},
    {R"({"$array":{"bounds":[[1,-5]],"items":[]}})", "below the lower bound"},
    {R"({"$array":{"bounds":[[0,1],[0,1],[0,1]],"items":[]}})", "value.$array.bounds"},
    {R"({"$array":{"bounds":[[0,3000000000]],"items":[]}})", "32-bit whole number"},
    {R"({"$array":{"items":[]}})", "\"bounds\" is missing"},
    {R"({"$array":{"bounds":[[0,0]],"items":[1],"extra":1}})", "unexpected member \"extra\""},
    {R"({"$dict":[[1,"a"],[1.0,"b"]]})", "value.$dict[1]: This key is already associated"},
    {R"({"$dict":[[[1],"a"]]})", "cannot be a dictionary key"},
    {R"({"$dict":[[1]]})", "value.$dict[0]: expected a [key, value] pair"},
    {R"({"$dict":{"compare":"fuzzy","entries":[]}})", "value.$dict.compare"},
    {R"({"A":[{"B":{"$int16":"x"}}]})", "value.A[0].B.$int16"},
    // Element counts that overflow 32 or 64 bits, or that no caller needs.
    {R"({"$array":{"bounds":[[-2147483648,2147483647],[-2147483648,2147483647]],"items":[]}})",
     "value.$array.bounds[0]: an array of 4294967296 elements is larger than the limit of "
     "16777216"},
    {R"({"$array":{"bounds":[[0,-1],[-2147483648,2147483647]],"items":[]}})",
     "value.$array.bounds[1]: an array of 4294967296 elements"},
    {R"({"$array":{"bounds":[[-2147483648,2147483647]],"items":[]}})",
     "value.$array.bounds[0]: an array of 4294967296 elements"},
    {R"({"$array":{"bounds":[[0,4095],[0,4096]],"items":[]}})",
     "value.$array.bounds: an array of 16781312 elements"},
    // Dates outside the years 100 to 9999.
    {R"({"$date":1e300})", "value.$date: expected"},
    {R"({"$date":-1e300})", "value.$date: expected"},
    {R"({"$date":2958466})", "within the years 100 to 9999"},
    {R"({"$date":-657435})", "within the years 100 to 9999"},
    {R"({"$date":"0099-12-31"})", "value.$date"},
};

TEST(JsonCodec, MalformedInputFailsWithThePathAndReason) {
  // Only JsonDecodeError is caught, so another exception type ends the test as a failure. Input
  // that decodes without throwing is reported by ADD_FAILURE.
  for (const Bad& bad : kBad) {
    try {
      DecodeText(bad.text);
      ADD_FAILURE() << "accepted: " << bad.text;
    } catch (const json::JsonDecodeError& error) {
      EXPECT_NE(error.description().find(bad.message), std::string::npos)
          << bad.text << " -> " << error.description();
      EXPECT_EQ(error.number(), err::kInvalidProcedureCall);
    }
  }
}

TEST(JsonCodec, ArraysAtTheTopOfTheIndexRangeDecodeAndEncodeBack) {
  // One element at index 2147483647, the largest int32, and the text must survive decoding and
  // encoding unchanged.
  const std::string one = R"({"$array":{"bounds":[[2147483647,2147483647]],"items":["a"]}})";
  Variant decoded = DecodeText(one);
  EXPECT_EQ(decoded.AsArray().At(2147483647).ToString(), "a");
  EXPECT_EQ(Dump(Encode(decoded)), one);

  // The first index runs from 2147483646 to 2147483647 and the second is fixed at 2147483647.
  // Items 1 and 2 land in that order.
  const std::string two =
      R"({"$array":{"bounds":[[2147483646,2147483647],[2147483647,2147483647]],"items":[1,2]}})";
  decoded = DecodeText(two);
  EXPECT_EQ(decoded.AsArray().At(2147483646, 2147483647).ToLong(), 1);
  EXPECT_EQ(decoded.AsArray().At(2147483647, 2147483647).ToLong(), 2);
  EXPECT_EQ(Dump(Encode(decoded)), two);
}

TEST(JsonCodec, DatesAtTheEdgesOfTheirRangeDecode) {
  // -657434.5 is accepted here, while -657435 is refused in kBad. Likewise 2958465.5 is accepted
  // and 2958466 refused.
  EXPECT_EQ(DecodeText(R"({"$date":-657434.5})").ToDate().ToParts().year, 100);
  EXPECT_EQ(DecodeText(R"({"$date":2958465.5})").ToDate().ToIso(), "9999-12-31 12:00:00");
  EXPECT_EQ(DecodeText(R"({"$date":"0100-01-01"})").ToDate().ToIso(), "0100-01-01");
  // A stored serial beyond the range still encodes, as its number.
  EXPECT_EQ(Dump(Encode(Variant(DateTime::FromSerial(1e300)))), R"({"$date":1e+300})");
}

TEST(JsonCodec, RefusesNestingBeyondTheLimit) {
  // kMaxDepth + 1 opening brackets followed by as many closing ones, one level too many.
  std::string deep(json::kMaxDepth + 1, '[');
  deep += std::string(json::kMaxDepth + 1, ']');
  EXPECT_THROW(DecodeText(deep), json::JsonDecodeError);
  std::string fits(json::kMaxDepth, '[');
  fits += std::string(json::kMaxDepth, ']');
  EXPECT_NO_THROW(DecodeText(fits));
}

// An object that is not a dictionary and reports only its class name.
class SampleObject : public Object {
 public:
  std::string ClassName() const override { return "Sample.Thing"; }
};

TEST(JsonCodec, OtherObjectsEncodeByClassName) {
  Variant value(std::make_shared<SampleObject>());
  // Encoding writes the class name, while decoding a $object tag is refused in kBad.
  EXPECT_EQ(Dump(Encode(value)), R"({"$object":"Sample.Thing"})");
}

TEST(JsonCodec, DictionaryContainingItselfFailsClearly) {
  DictionaryPtr dictionary = Dictionary::Create();
  // The dictionary holds a reference to itself, so encoding would never reach a bottom.
  dictionary->Add(Variant("SELF"), Variant(dictionary));
  try {
    Encode(Variant(dictionary));
    ADD_FAILURE() << "encoded a cycle";
  } catch (const Failure& failure) {
    EXPECT_NE(failure.description().find("contains itself"), std::string::npos);
  }
  dictionary->RemoveAll();  // break the cycle so the dictionary is freed
}

TEST(JsonCodec, SharedDictionaryIsWrittenAtEachPlace) {
  // The same object appears twice without forming a cycle, and both places are written in full.
  Variant shared = Dict({{"A", 1}});
  Variant both(SafeArray::FromList({shared, shared}));
  EXPECT_EQ(Dump(Encode(both)), R"([{"A":1},{"A":1}])");
}

}  // namespace
}  // namespace talvo
