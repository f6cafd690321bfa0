// JSON -> Variant.  Strict: anything that is not one of the documented forms
// fails with the path of the offending value, so a typo never turns into a
// silently different argument.
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "app/json_codec.h"
#include "app/json_tags.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/index_range.h"
#include "foundation/values/safe_array.h"
#include "utility/posted_form/posted_form.h"

namespace talvo::json {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw JsonDecodeError(path + ": " + reason);
}

// Gives an int64 only when the JSON holds a whole number. Every float, even 2.0, and any unsigned
// value above the int64 maximum (such as 18446744073709551615) give nullopt, and callers treat
// them as not whole.
std::optional<int64_t> IntegerOf(const Json& json) {
  if (json.is_number_unsigned()) {
    uint64_t value = json.get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (json.is_number_integer()) return json.get<int64_t>();
  return std::nullopt;
}

bool InRange(int64_t value, int64_t low, int64_t high) {
  return value >= low && value <= high;
}

// Used for array bounds. A value such as 2147483648, or 1.0, fails, and the message echoes the
// value through Dump.
int32_t Int32Of(const Json& json, const std::string& path) {
  auto value = IntegerOf(json);
  if (!value ||
      !InRange(*value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())) {
    Fail(path, "expected a 32-bit whole number, got " + Dump(json));
  }
  return static_cast<int32_t>(*value);
}

// 42 becomes a 32-bit Long. 3000000000 lies outside int32 and 1.0 is a float literal, so both
// become Double.
Variant PlainNumber(const Json& json) {
  auto value = IntegerOf(json);
  if (value &&
      InRange(*value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())) {
    return Variant(static_cast<int32_t>(*value));
  }
  return Variant(json.get<double>());
}

void RequireTrue(const Json& json, const std::string& path) {
  // Only the JSON literal true matches, so 1, "true" and false all fail.
  if (json != Json(true)) Fail(path, "the only value of this tag is true");
}

Variant DecodeInt16(const Json& json, const std::string& path) {
  auto value = IntegerOf(json);
  if (!value ||
      !InRange(*value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max())) {
    Fail(path, "expected a whole number from -32768 to 32767, got " + Dump(json));
  }
  return Variant(static_cast<int16_t>(*value));
}

// Any JSON number is taken, whole or not. Only the three exact texts give the non-finite values,
// so "nan" or "inf" fails.
Variant DecodeDouble(const Json& json, const std::string& path) {
  if (json.is_number()) return Variant(json.get<double>());
  if (json == Json("NaN")) return Variant(std::numeric_limits<double>::quiet_NaN());
  if (json == Json("Infinity")) return Variant(std::numeric_limits<double>::infinity());
  if (json == Json("-Infinity")) return Variant(-std::numeric_limits<double>::infinity());
  Fail(path, "expected a number, \"NaN\", \"Infinity\" or \"-Infinity\", got " + Dump(json));
}

// "[-+]digits[.d{1,4}]" read exactly into the scaled integer.
std::optional<Currency> ParseCurrencyText(const std::string& text) {
  // Trace of "-12.34": the sign is noted, the digits read 12 and then 1234 with two decimals.
  // Padding to four decimals gives 123400, and the sign makes it -123400, which is -12.3400 at a
  // scale of 10^4.
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  __int128 scaled = 0;
  size_t digits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    scaled = scaled * 10 + (text[i] - '0');
    // The integer part is capped near 2^64 while it is read, so a long run of digits cannot
    // overflow the __int128. The exact int64 check comes after scaling.
    if (scaled > (__int128{1} << 64)) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      // A fifth decimal fails rather than being rounded, which keeps text exact. "1." with no
      // digit after the point also fails.
      if (++decimals > 4) return std::nullopt;
      scaled = scaled * 10 + (text[i] - '0');
    }
    if (decimals == 0) return std::nullopt;
  }
  // Any character left over, such as a trailing space or an exponent in "1e3", fails the whole
  // text.
  if (i != text.size()) return std::nullopt;
  for (; decimals < 4; ++decimals) scaled *= 10;
  if (negative) scaled = -scaled;
  // The range is checked after the sign is applied, so -922337203685477.5808 is accepted while
  // 922337203685477.5808 is not.
  if (scaled < std::numeric_limits<int64_t>::min() || scaled > std::numeric_limits<int64_t>::max())
    return std::nullopt;
  return Currency::FromScaled(static_cast<int64_t>(scaled));
}

Variant DecodeCurrency(const Json& json, const std::string& path) {
  if (json.is_string()) {
    if (auto currency = ParseCurrencyText(json.get<std::string>())) return Variant(*currency);
    Fail(path,
         "expected a decimal text with at most four decimals within the currency range, got " +
             Dump(json));
  }
  // A whole number that is out of range skips the float branch and falls to the Fail below. The
  // bounds are divided by kScale first, so the multiplication on the next line cannot leave int64.
  if (auto whole = IntegerOf(json)) {
    if (InRange(*whole, std::numeric_limits<int64_t>::min() / Currency::kScale,
                std::numeric_limits<int64_t>::max() / Currency::kScale)) {
      return Variant(Currency::FromScaled(*whole * Currency::kScale));
    }
  } else if (json.is_number_float()) {
    // Floats are rounded by FromDouble only when they are finite and below 9.2e14 in magnitude.
    // Anything else reaches the Fail below.
    double value = json.get<double>();
    if (std::isfinite(value) && std::fabs(value) < 9.2e14)
      return Variant(Currency::FromDouble(value));
  }
  Fail(path,
       "expected a decimal text such as \"12.3400\" or a number within the currency range, got " +
           Dump(json));
}

Variant DecodeDate(const Json& json, const std::string& path) {
  if (json.is_string()) {
    try {
      // An empty result from Parse and a thrown Failure both fall through to the one Fail below,
      // so "2026-02-30" and "tomorrow" get the same message.
      if (auto date = DateTime::Parse(json.get<std::string>())) return Variant(*date);
    } catch (const Failure&) {
      // a calendar day that does not exist ("2026-02-30")
    }
  } else if (json.is_number()) {
    // The date type holds the years 100 to 9999; a serial outside them is
    // no date any caller could store or show.
    double serial = json.get<double>();
    // Any JSON number is read as a double serial. One outside the valid range gets the same
    // message as a bad text.
    if (DateTime::IsValidSerial(serial)) return Variant(DateTime::FromSerial(serial));
  }
  Fail(path,
       "expected \"YYYY-MM-DD[ HH:MM:SS]\" or a date serial within the years 100 to 9999, got " +
           Dump(json));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits may be in either case: "c3a9" gives the two bytes 0xC3 and 0xA9. An odd length and a
// non-hex character fail with the same message.
Variant DecodeBytes(const Json& json, const std::string& path) {
  const std::string* hex = json.is_string() ? json.get_ptr<const std::string*>() : nullptr;
  if (!hex || hex->size() % 2 != 0) Fail(path, "expected an even number of hexadecimal digits");
  std::string bytes;
  bytes.reserve(hex->size() / 2);
  for (size_t i = 0; i < hex->size(); i += 2) {
    int high = HexDigit((*hex)[i]);
    int low = HexDigit((*hex)[i + 1]);
    if (high < 0 || low < 0) Fail(path, "expected an even number of hexadecimal digits");
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return Variant(std::move(bytes));
}

// Only the listed members may appear in `object`, and all of those in
// `required` must.
void CheckMembers(const Json& object, const std::string& path,
                  std::initializer_list<const char*> required,
                  std::initializer_list<const char*> optional = {}) {
  // Each required name is checked before unknown names are, so a missing member is reported first.
  if (!object.is_object()) Fail(path, "expected an object, got " + Dump(object));
  for (const char* name : required) {
    if (!object.contains(name)) Fail(path, std::string("the member \"") + name + "\" is missing");
  }
  for (const auto& member : object.items()) {
    bool known = false;
    for (const char* name : required) known = known || member.key() == name;
    for (const char* name : optional) known = known || member.key() == name;
    if (!known) Fail(path, "unexpected member \"" + member.key() + "\"");
  }
}

// Value switches on the JSON type. Arrays and dictionaries call back into Value for each element,
// with the path extended by "[i]" or ".key", so a failure at any depth names the exact spot.
class Decoder {
 public:
  Variant Value(const Json& json, const std::string& path);

 private:
  Variant Tagged(const std::string& tag, const Json& body, const std::string& path);
  Variant Array(const Json& body, const std::string& path);
  Variant PlainArray(const Json& json, const std::string& path);
  Variant PlainDict(const Json& json, const std::string& path);
  Variant Dict(const Json& body, const std::string& path);
};

// {"$form": [["name", "value"], ["name", ["v1", "v2"]], ...]}: the fields in
// order, each value a text or an array of texts.
Variant DecodeForm(const Json& body, const std::string& path) {
  // For example, ["q", ["a", "b"]] adds the field q with two values, while ["p", "x"] adds p with
  // the single value x. An empty array gives an empty form.
  if (!body.is_array()) Fail(path, "expected an array of [name, values] pairs");
  auto form = utility::PostedForm::Create();
  for (size_t n = 0; n < body.size(); ++n) {
    const std::string where = path + "[" + std::to_string(n) + "]";
    const Json& field = body[n];
    if (!field.is_array() || field.size() != 2 || !field[0].is_string()) {
      Fail(where, "expected a [name, values] pair with a text name");
    }
    std::vector<std::string> values;
    if (field[1].is_string()) {
      values.push_back(field[1].get<std::string>());
    } else if (field[1].is_array()) {
      for (const Json& value : field[1]) {
        // The message points at the value list of the field, e.g. "form[0][1]". That is not the
        // position of the offending value inside the list.
        if (!value.is_string()) Fail(where + "[1]", "expected texts, got " + Dump(value));
        values.push_back(value.get<std::string>());
      }
    } else {
      Fail(where + "[1]", "expected a text or an array of texts, got " + Dump(field[1]));
    }
    form->Add(field[0].get<std::string>(), std::move(values));
  }
  return Variant(form);
}

Variant Decoder::Value(const Json& json, const std::string& path) {
  switch (json.type()) {
    case Json::value_t::null:
      return Variant::Null();
    case Json::value_t::boolean:
      return Variant(json.get<bool>());
    case Json::value_t::string:
      return Variant(json.get<std::string>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return PlainNumber(json);
    case Json::value_t::array:
      return PlainArray(json, path);
    case Json::value_t::object:
      break;
    default:
      Fail(path, "unsupported JSON value " + Dump(json));
  }
  // An object counts as tagged when any member name starts with "$". A tag must then be its only
  // member, so {"$int16": 5, "x": 1} fails. An object without such a name becomes a text-keyed
  // dictionary.
  for (const auto& member : json.items()) {
    if (member.key().empty() || member.key()[0] != '$') continue;
    if (json.size() != 1) {
      Fail(path, "the tag \"" + member.key() + "\" must be the only member of its object");
    }
    // The tag is added to the path, so a failure reads like "args[0].$int16: ...".
    return Tagged(member.key(), member.value(), path + "." + member.key());
  }
  return PlainDict(json, path);
}

Variant Decoder::Tagged(const std::string& tag, const Json& body, const std::string& path) {
  // These three tags carry no data, only true. Their body is checked before the kind is chosen.
  if (tag == tag::kEmpty || tag == tag::kMissing || tag == tag::kNothing) {
    RequireTrue(body, path);
    if (tag == tag::kEmpty) return Variant();
    if (tag == tag::kMissing) return Variant::Missing();
    return Variant(ObjectPtr());
  }
  if (tag == tag::kInt16) return DecodeInt16(body, path);
  if (tag == tag::kDouble) return DecodeDouble(body, path);
  if (tag == tag::kCurrency) return DecodeCurrency(body, path);
  if (tag == tag::kDate) return DecodeDate(body, path);
  if (tag == tag::kBytes) return DecodeBytes(body, path);
  if (tag == tag::kArray) return Array(body, path);
  if (tag == tag::kDict) return Dict(body, path);
  if (tag == tag::kForm) return DecodeForm(body, path);
  // Encode writes $object for objects it cannot express, but decoding refuses it, so such a value
  // cannot be sent back as an argument.
  if (tag == tag::kObject) {
    Fail(path, "an object (" + Dump(body) +
                   ") cannot be passed as JSON; only dictionaries travel by value");
  }
  Fail(path, "unknown tag \"" + tag +
                 "\" (known: $empty, $missing, $nothing, $int16, $double, $currency, $date, "
                 "$bytes, $array, $dict, $form)");
}

// Refuses more elements than an array may hold, before any is decoded.
void CheckCount(int64_t count, const std::string& path) {
  // This runs before any element is decoded or any memory is reserved, so an oversized array is
  // refused cheaply.
  if (count > SafeArray::kMaxElements) {
    Fail(path, "an array of " + std::to_string(count) + " elements is larger than the limit of " +
                   std::to_string(SafeArray::kMaxElements));
  }
}

Variant Decoder::PlainArray(const Json& json, const std::string& path) {
  // Plain JSON arrays always get the lower bound 0: [7, 8] holds 7 at index 0 and 8 at index 1.
  CheckCount(static_cast<int64_t>(json.size()), path);
  VariantList values;
  values.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    values.push_back(Value(json[i], path + "[" + std::to_string(i) + "]"));
  }
  return Variant(SafeArray::FromList(std::move(values), 0));
}

Variant Decoder::Array(const Json& body, const std::string& path) {
  CheckMembers(body, path, {"bounds", "items"});
  const Json& bounds = body["bounds"];
  const Json& items = body["items"];
  // Only one or two dimensions are accepted.
  if (!bounds.is_array() || bounds.empty() || bounds.size() > 2) {
    Fail(path + ".bounds", "expected [[lower, upper]] or [[l1, u1], [l2, u2]]");
  }
  int32_t lower[2] = {0, 0}, upper[2] = {-1, -1};
  // Each count is at most 2^32 and is checked against the limit before it
  // multiplies the next, so the product stays far inside 64 bits.
  int64_t count = 1;
  for (size_t d = 0; d < bounds.size(); ++d) {
    std::string where = path + ".bounds[" + std::to_string(d) + "]";
    if (!bounds[d].is_array() || bounds[d].size() != 2) Fail(where, "expected [lower, upper]");
    lower[d] = Int32Of(bounds[d][0], where + "[0]");
    upper[d] = Int32Of(bounds[d][1], where + "[1]");
    // The test is done in int64, so lower - 1 cannot overflow when lower is the int32 minimum.
    // upper = lower - 1 is allowed and gives an empty dimension.
    if (int64_t{upper[d]} < int64_t{lower[d]} - 1) {
      Fail(where, "the upper bound is below the lower bound minus one");
    }
    const int64_t length = SafeArray::CountOf(lower[d], upper[d]);
    // Each length is checked before it multiplies the running count. With bounds [[1,3],[0,1]],
    // the count becomes 3 and then 6, and items must then hold exactly 6 values.
    CheckCount(length, where);
    count *= length;
  }
  CheckCount(count, path + ".bounds");
  if (!items.is_array()) Fail(path + ".items", "expected an array");
  if (static_cast<int64_t>(items.size()) != count) {
    Fail(path + ".items", "the bounds hold " + std::to_string(count) + " elements, " +
                              std::to_string(items.size()) + " given");
  }
  auto item = [&](size_t n) { return Value(items[n], path + ".items[" + std::to_string(n) + "]"); };
  if (bounds.size() == 1) {
    VariantList values;
    values.reserve(items.size());
    for (size_t n = 0; n < items.size(); ++n) values.push_back(item(n));
    return Variant(SafeArray::FromList(std::move(values), lower[0]));
  }
  SafeArray array(lower[0], upper[0], lower[1], upper[1]);
  size_t n = 0;  // first index fastest, as the array stores its elements
  // j is the outer loop and i the inner one. With bounds [[1,3],[0,1]], items a..f fill (1,0)=a,
  // (2,0)=b, (3,0)=c, then (1,1)=d, (2,1)=e and (3,1)=f.
  for (int32_t j : IndexRange(lower[1], upper[1])) {
    for (int32_t i : IndexRange(lower[0], upper[0])) array.At(i, j) = item(n++);
  }
  return Variant(std::move(array));
}

Variant Decoder::PlainDict(const Json& json, const std::string& path) {
  // Keys become text Variants, added in the order the object lists them, since Json is the ordered
  // variant.
  DictionaryPtr dictionary = Dictionary::Create();
  for (const auto& member : json.items()) {
    // ParseDocument refuses duplicate names, so Add cannot fail here.
    dictionary->Add(Variant(member.key()), Value(member.value(), path + "." + member.key()));
  }
  return Variant(dictionary);
}

Variant Decoder::Dict(const Json& body, const std::string& path) {
  const Json* entries = &body;
  auto mode = Dictionary::CompareMode::Binary;
  std::string entries_path = path;
  // The bare form is just the entry array and compares keys in binary. The object form needs
  // entries and may add compare, which is "binary" or "text".
  if (body.is_object()) {
    CheckMembers(body, path, {"entries"}, {"compare"});
    if (body.contains("compare")) {
      const Json& compare = body["compare"];
      if (compare == Json("text")) {
        mode = Dictionary::CompareMode::Text;
      } else if (compare != Json("binary")) {
        Fail(path + ".compare", "expected \"binary\" or \"text\"");
      }
    }
    entries = &body["entries"];
    entries_path += ".entries";
  }
  if (!entries->is_array()) Fail(entries_path, "expected an array of [key, value] pairs");
  DictionaryPtr dictionary = Dictionary::Create(mode);
  for (size_t n = 0; n < entries->size(); ++n) {
    std::string where = entries_path + "[" + std::to_string(n) + "]";
    const Json& entry = (*entries)[n];
    if (!entry.is_array() || entry.size() != 2) Fail(where, "expected a [key, value] pair");
    // Keys are decoded like any value, so [[1, "a"]] gives a Long key 1. Both sides are decoded
    // before Add is called.
    Variant key = Value(entry[0], where + "[0]");
    Variant value = Value(entry[1], where + "[1]");
    try {
      dictionary->Add(key, std::move(value));
    } catch (const Failure& failure) {
      Fail(where, failure.description());  // duplicate key, or a kind that cannot be a key
    }
  }
  return Variant(dictionary);
}

}  // namespace

// A fresh Decoder is made for each call. It keeps no state between calls.
Variant Decode(const Json& json, const std::string& path) {
  return Decoder().Value(json, path);
}

Variant DecodeText(std::string_view text, const std::string& path) {
  Json document;
  try {
    document = ParseDocument(text);
  } catch (const JsonDecodeError& error) {
    // The parser's message gets the caller's path in front, so parse failures and decode failures
    // read alike.
    throw JsonDecodeError(path + ": " + error.description());
  }
  return Decode(document, path);
}

}  // namespace talvo::json
