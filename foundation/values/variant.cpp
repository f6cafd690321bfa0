#include "foundation/values/variant.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/object.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo {
namespace {

// The message names the source kind, for example "cannot convert Array to Double".
[[noreturn]] void TypeMismatch(const Variant& from, const char* to) {
  Raise(err::kTypeMismatch,
        std::string("Type mismatch: cannot convert ") + from.TypeName() + " to " + to);
}

[[noreturn]] void InvalidUseOfNull() {
  Raise(err::kInvalidUseOfNull, "Invalid use of Null");
}

[[noreturn]] void Overflow() {
  Raise(err::kOverflow, "Overflow");
}

// Reads text as a number the locale-independent way ("1.5", "-2", "1E+15",
// "&H1F" hexadecimal as automation allows).  Nothing when it is no number.
std::optional<double> ParseNumber(std::string_view raw) {
  // Leading and trailing tabs and line breaks are skipped too, unlike the blank rule, so "\t7\n"
  // reads as 7.
  std::string_view text = TrimWhitespace(raw);
  if (text.empty()) return std::nullopt;
  // The size check needs at least one digit after the prefix, so "&H" alone falls through to the
  // decimal parse and fails there. "&H1F" reads as 31, while a sign or trailing text after the
  // digits yields nothing.
  if (text.size() > 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h')) {
    long long value = 0;
    auto [ptr, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return static_cast<double>(value);
  }
  std::string copy(text);
  // std::from_chars accepts a leading minus but not a plus, so "+2" is read as "2". A lone "+"
  // leaves an empty copy, which from_chars refuses.
  if (copy[0] == '+') copy.erase(0, 1);
  double value = 0;
  auto [ptr, ec] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
  // Text beyond the double range, such as "1E+400", raises Overflow instead of yielding nothing,
  // so every caller, IsNumeric included, can fail on it.
  if (ec == std::errc::result_out_of_range) Overflow();
  if (ec != std::errc() || ptr != copy.data() + copy.size()) return std::nullopt;
  // from_chars also reads "nan" and "inf": no number text of the system's.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Round half to even, as automation's integer conversions do.
double RoundHalfEven(double value) {
  // nearbyint rounds by the current floating-point mode. Under the default mode 2.5 gives 2, 3.5
  // gives 4 and -2.5 gives -2.
  double rounded = std::nearbyint(value);  // default rounding mode: to nearest even
  return rounded;
}

int64_t DoubleToIntegerChecked(double value, int64_t low, int64_t high) {
  // NaN fails every comparison below, so it has to be caught first.
  if (std::isnan(value)) Overflow();
  double rounded = RoundHalfEven(value);
  // The range is checked after rounding: 32767.4 rounds to 32767 and passes the 16-bit range,
  // while 32767.5 rounds to 32768 and overflows.
  if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high)) Overflow();
  return static_cast<int64_t>(rounded);
}

// Shortest text that reads back as the same double ("0.1", "2.5", "1E+20").
std::string DoubleToText(double value) {
  // This also catches negative zero, which would otherwise print as "-0".
  if (value == 0) return "0";
  if (std::isinf(value) || std::isnan(value))
    return value > 0 ? "inf" : (value < 0 ? "-inf" : "nan");
  // The loop keeps the first of 15, 16 and 17 significant digits that strtod reads back to the
  // same value. 0.1 stops at 15 as "0.1", while 0.1+0.2 needs 17 and gives "0.30000000000000004".
  // If none matches, buf keeps the 17-digit form.
  char buf[64];
  // Automation shows up to 15 significant digits; we keep 17 where needed so
  // that the text reads back exactly.
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*G", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  std::string text(buf);
  // %G writes "1E+20"; automation writes the same form.  Keep it.
  return text;
}

}  // namespace

const char* VarTypeName(VarType type) {
  switch (type) {
    case VarType::Empty:
      return "Empty";
    case VarType::Null:
      return "Null";
    case VarType::Integer:
      return "Integer";
    case VarType::Long:
      return "Long";
    case VarType::Double:
      return "Double";
    case VarType::Currency:
      return "Currency";
    case VarType::Date:
      return "Date";
    case VarType::String:
      return "String";
    case VarType::Boolean:
      return "Boolean";
    case VarType::Array:
      return "Array";
    case VarType::Object:
      return "Object";
    case VarType::Missing:
      return "Missing";
  }
  // Reached only for a value outside the enumerators named in the switch.
  return "Unknown";
}

Currency Currency::FromDouble(double value) {
  // The value is scaled to ten-thousandths before rounding: 12.34567 becomes 123456.7, then
  // 123457, which is 12.3457.
  double scaled = std::nearbyint(value * kScale);
  // The bound sits just under the int64 maximum so that the cast below stays defined. NaN is
  // tested on its own because it fails the comparison.
  if (std::isnan(scaled) || std::fabs(scaled) > 9.2233720368547e18) Overflow();
  return Currency{static_cast<int64_t>(scaled)};
}

std::string Currency::ToString() const {
  // Division and remainder truncate toward zero, so -1.25 (scaled -12500) gives whole -1 and
  // fraction -2500, which is made positive below.
  int64_t whole = scaled / kScale;
  int64_t fraction = scaled % kScale;
  bool negative = scaled < 0;
  if (fraction < 0) fraction = -fraction;
  // A zero whole part loses its sign, so the sign is written by hand: scaled -1 gives "-0", then
  // "-0.0001".
  std::string text = (negative && whole == 0 ? "-" : "") + std::to_string(whole);
  if (fraction != 0) {
    char buf[8];
    // The fraction is below kScale, so four digits always fit. 5000 prints as "5000" and becomes
    // "5" once the trailing zeros go, giving for example "12.5".
    std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(fraction));
    std::string digits(buf);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

// The array gets its own shared owner here, and copies of this Variant share it until MutableArray
// separates them.
Variant::Variant(SafeArray array) : value_(std::make_shared<SafeArray>(std::move(array))) {}
Variant::Variant(ObjectPtr object) : value_(std::move(object)) {
  // A null object reference is "Nothing": kept as an object kind so that
  // callers can tell it from Empty, as automation does.
}

Variant Variant::Null() {
  Variant v;
  v.value_ = NullTag{};
  return v;
}

Variant Variant::Missing() {
  Variant v;
  v.value_ = MissingTag{};
  return v;
}

VarType Variant::type() const {
  // Each case is the position of an alternative in Storage; index 11, MissingTag, lands in
  // default.
  switch (value_.index()) {
    case 0:
      return VarType::Empty;
    case 1:
      return VarType::Null;
    case 2:
      return VarType::Integer;
    case 3:
      return VarType::Long;
    case 4:
      return VarType::Double;
    case 5:
      return VarType::Currency;
    case 6:
      return VarType::Date;
    case 7:
      return VarType::String;
    case 8:
      return VarType::Boolean;
    case 9:
      return VarType::Array;
    case 10:
      return VarType::Object;
    default:
      return VarType::Missing;
  }
}

bool Variant::IsNumber() const {
  VarType t = type();
  return t == VarType::Integer || t == VarType::Long || t == VarType::Double ||
         t == VarType::Currency;
}

bool Variant::IsNumeric() const {
  VarType t = type();
  // Empty and booleans count as numeric here, although IsNumber refuses them.
  if (IsNumber() || t == VarType::Boolean || t == VarType::Empty) return true;
  if (t == VarType::String) return ParseNumber(std::get<std::string>(value_)).has_value();
  return false;
}

bool Variant::IsBlank() const {
  VarType t = type();
  if (t == VarType::Empty || t == VarType::Null) return true;
  // Blank means spaces only, as the classic Trim removes them; a tab or a
  // line break is content.
  if (t == VarType::String) return IsBlankText(std::get<std::string>(value_));
  return false;
}

double Variant::ToDouble() const {
  switch (type()) {
    case VarType::Empty:
      return 0.0;
    case VarType::Null:
      // InvalidUseOfNull never returns, so this case does not fall into the next one.
      InvalidUseOfNull();
    case VarType::Integer:
      return std::get<int16_t>(value_);
    case VarType::Long:
      return std::get<int32_t>(value_);
    case VarType::Double:
      return std::get<double>(value_);
    case VarType::Currency:
      return std::get<Currency>(value_).ToDouble();
    case VarType::Date:
      return std::get<DateTime>(value_).serial;
    case VarType::Boolean:
      // Boolean True converts to -1, the automation value, not to 1.
      return std::get<bool>(value_) ? -1.0 : 0.0;
    case VarType::String: {
      const std::string& text = std::get<std::string>(value_);
      // Numbers are tried before the words, so "1" is 1 and " TRUE " is -1. Any other text fails
      // as a type mismatch.
      if (auto number = ParseNumber(text)) return *number;
      if (EqualsNoCase(TrimWhitespace(text), "true")) return -1.0;
      if (EqualsNoCase(TrimWhitespace(text), "false")) return 0.0;
      TypeMismatch(*this, "Double");
    }
    default:
      TypeMismatch(*this, "Double");
  }
}

int32_t Variant::ToLong() const {
  switch (type()) {
    case VarType::Long:
      return std::get<int32_t>(value_);
    case VarType::Integer:
      return std::get<int16_t>(value_);
    case VarType::Boolean:
      return std::get<bool>(value_) ? -1 : 0;
    case VarType::Empty:
      return 0;
    default:
      // 2.5 gives 2 and -1.5 gives -2, while 2147483647.6 rounds to 2147483648 and raises
      // Overflow.
      return static_cast<int32_t>(DoubleToIntegerChecked(
          ToDouble(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  }
}

int16_t Variant::ToInteger() const {
  if (type() == VarType::Integer) return std::get<int16_t>(value_);
  // A Long widens to double exactly and is range-checked, so 40000 raises Overflow instead of
  // wrapping.
  return static_cast<int16_t>(DoubleToIntegerChecked(
      type() == VarType::Long ? std::get<int32_t>(value_) : ToDouble(),
      std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

Currency Variant::ToCurrency() const {
  if (type() == VarType::Currency) return std::get<Currency>(value_);
  if (type() == VarType::Long)
    return Currency{int64_t{std::get<int32_t>(value_)} * Currency::kScale};
  if (type() == VarType::String) {
    // Parse the decimal text directly so that "0.1" is exactly 0.1000.
    std::string_view text = TrimWhitespace(std::get<std::string>(value_));
    if (!ParseNumber(text)) TypeMismatch(*this, "Currency");
  }
  return Currency::FromDouble(ToDouble());
}

DateTime Variant::ToDate() const {
  switch (type()) {
    case VarType::Date:
      return std::get<DateTime>(value_);
    case VarType::Null:
      InvalidUseOfNull();
    case VarType::String: {
      const std::string& text = std::get<std::string>(value_);
      // Date text is tried before number text, so a text that reads as both is taken as a date.
      if (auto date = DateTime::Parse(text)) return *date;
      if (auto number = ParseNumber(text)) return DateTime::FromSerialChecked(*number);
      TypeMismatch(*this, "Date");
    }
    case VarType::Empty:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Boolean:
      // These kinds go through their double value as a serial, with Empty as 0 and True as -1.
      return DateTime::FromSerialChecked(ToDouble());
    default:
      TypeMismatch(*this, "Date");
  }
}

std::string Variant::ToString() const {
  switch (type()) {
    case VarType::Empty:
      return std::string();
    case VarType::Null:
      InvalidUseOfNull();
    case VarType::Integer:
      return std::to_string(std::get<int16_t>(value_));
    case VarType::Long:
      return std::to_string(std::get<int32_t>(value_));
    case VarType::Double:
      return DoubleToText(std::get<double>(value_));
    case VarType::Currency:
      return std::get<Currency>(value_).ToString();
    case VarType::Date:
      return std::get<DateTime>(value_).ToIso();
    case VarType::String:
      return std::get<std::string>(value_);
    case VarType::Boolean:
      return std::get<bool>(value_) ? "True" : "False";
    // Arrays, objects and Missing land here and fail.
    default:
      TypeMismatch(*this, "String");
  }
}

bool Variant::ToBool() const {
  switch (type()) {
    case VarType::Boolean:
      return std::get<bool>(value_);
    case VarType::Empty:
      return false;
    case VarType::Null:
      InvalidUseOfNull();
    case VarType::String: {
      // The words are checked before numbers: " 0 " is false, "2.5" is true and "yes" fails.
      std::string_view text = TrimWhitespace(std::get<std::string>(value_));
      if (EqualsNoCase(text, "true")) return true;
      if (EqualsNoCase(text, "false")) return false;
      if (auto number = ParseNumber(text)) return *number != 0;
      TypeMismatch(*this, "Boolean");
    }
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
      return ToDouble() != 0;
    default:
      TypeMismatch(*this, "Boolean");
  }
}

const SafeArray& Variant::AsArray() const {
  if (type() != VarType::Array) TypeMismatch(*this, "Array");
  return *std::get<std::shared_ptr<SafeArray>>(value_);
}

SafeArray& Variant::MutableArray() {
  if (type() != VarType::Array) TypeMismatch(*this, "Array");
  auto& ptr = std::get<std::shared_ptr<SafeArray>>(value_);
  // Copy on write: when another Variant shares the elements, this one first gets a private copy,
  // so changes made through the returned reference never show in the other.
  if (ptr.use_count() > 1) ptr = std::make_shared<SafeArray>(*ptr);
  return *ptr;
}

ObjectPtr Variant::AsObject() const {
  if (type() != VarType::Object) {
    Raise(err::kObjectRequired, std::string("Object required (got ") + TypeName() + ")");
  }
  // A Nothing reference passes the check above and comes back as a null pointer.
  return std::get<ObjectPtr>(value_);
}

DictionaryPtr Variant::AsDictionary() const {
  auto dictionary = std::dynamic_pointer_cast<Dictionary>(AsObject());
  // This is also reached for Nothing, since casting a null pointer gives null.
  if (!dictionary) Raise(err::kObjectRequired, "Object required: a Dictionary was expected");
  return dictionary;
}

bool Variant::StrictEquals(const Variant& other) const {
  if (type() != other.type()) return false;
  // Arrays compare by their elements, not by the shared pointer the storage holds. Other kinds use
  // the variant's own equality, so two objects are equal only when they are the same object.
  if (type() == VarType::Array) return AsArray() == other.AsArray();
  return value_ == other.value_;
}

std::string DisplayText(const Variant& value) {
  switch (value.type()) {
    case VarType::Null:
      return "Null";
    case VarType::Missing:
      return "";
    case VarType::Array:
      return "(Array)";
    case VarType::Object:
      // A null object pointer shows as "Nothing".
      return value.AsObject() ? "(" + value.AsObject()->ClassName() + ")" : "Nothing";
    default:
      // Empty shows as the empty text, and a Date in the form ToIso gives.
      return value.ToString();
  }
}

}  // namespace talvo
