// Variant: the tagged value that crosses every component boundary.
//
// Kinds follow the automation value model: empty, null, 16/32-bit integer,
// double, currency (fixed point, four decimals), date, text, boolean, array
// and object, plus "missing" for an optional argument the caller left out.
//
// Arrays have value semantics (copying a Variant copies the array, lazily:
// the elements are shared until one side changes them).  Objects, among them
// Dictionary and every component, have reference semantics.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/values/date_time.h"

namespace talvo {

class SafeArray;
class Object;
class Dictionary;
using ObjectPtr = std::shared_ptr<Object>;
using DictionaryPtr = std::shared_ptr<Dictionary>;

// Fixed point with four decimals, stored as a scaled 64-bit integer.
struct Currency {
  static constexpr int64_t kScale = 10000;
  int64_t scaled = 0;

  static Currency FromScaled(int64_t scaled) { return Currency{scaled}; }
  // Rounds half to even to four decimals; fails with an overflow outside the
  // currency range.
  static Currency FromDouble(double value);
  double ToDouble() const { return static_cast<double>(scaled) / kScale; }
  std::string ToString() const;  // "12.5", "-0.0001", "3"

  friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

enum class VarType {
  Empty,
  Null,
  Integer,  // 16-bit
  Long,     // 32-bit
  Double,
  Currency,
  Date,
  String,
  Boolean,
  Array,
  Object,
  Missing,  // optional argument left out
};

const char* VarTypeName(VarType type);

class Variant {
 public:
  Variant() = default;
  Variant(int16_t v) : value_(v) {}
  Variant(int32_t v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(Currency v) : value_(v) {}
  Variant(DateTime v) : value_(v) {}
  Variant(std::string v) : value_(std::move(v)) {}
  Variant(std::string_view v) : value_(std::string(v)) {}
  Variant(const char* v) : value_(std::string(v)) {}
  Variant(bool v) : value_(v) {}
  Variant(SafeArray array);
  Variant(ObjectPtr object);
  template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
  Variant(std::shared_ptr<T> object) : Variant(std::static_pointer_cast<Object>(object)) {}
  // Deliberately not constructible from other integer widths: callers say
  // which automation kind they mean.
  Variant(int64_t) = delete;
  Variant(uint32_t) = delete;

  static Variant Null();
  static Variant Missing();

  VarType type() const;
  const char* TypeName() const { return VarTypeName(type()); }

  bool IsEmpty() const { return type() == VarType::Empty; }
  bool IsNull() const { return type() == VarType::Null; }
  // The text of a String value, read in place; nullptr for any other type.
  const std::string* TextIf() const { return std::get_if<std::string>(&value_); }
  bool IsMissing() const { return type() == VarType::Missing; }
  bool IsArray() const { return type() == VarType::Array; }
  bool IsObject() const { return type() == VarType::Object; }
  bool IsString() const { return type() == VarType::String; }
  // Integer, long, double, currency (and booleans are not numbers here).
  bool IsNumber() const;
  // Automation "IsNumeric": numbers, booleans, empty and text that reads as a number.
  bool IsNumeric() const;
  // Empty, null or text that is empty after trimming blanks.
  bool IsBlank() const;

  // Conversions with the automation rules: text reads as a number or date,
  // numbers round half to even into integers, null fails with "Invalid use
  // of Null", anything that cannot convert fails with "Type mismatch".
  int16_t ToInteger() const;
  int32_t ToLong() const;
  double ToDouble() const;
  Currency ToCurrency() const;
  DateTime ToDate() const;
  std::string ToString() const;
  bool ToBool() const;

  // Accessors without conversion; fail with a type mismatch for another kind.
  const SafeArray& AsArray() const;
  SafeArray& MutableArray();  // copies shared elements before change
  ObjectPtr AsObject() const;
  DictionaryPtr AsDictionary() const;  // fails with "Object required" otherwise
  template <class T>
  std::shared_ptr<T> As() const {
    return std::dynamic_pointer_cast<T>(AsObject());
  }

  // Same kind and same value (arrays and objects: same elements / same object).
  bool StrictEquals(const Variant& other) const;

 private:
  struct NullTag {
    bool operator==(const NullTag&) const { return true; }
  };
  struct MissingTag {
    bool operator==(const MissingTag&) const { return true; }
  };
  using Storage =
      std::variant<std::monostate, NullTag, int16_t, int32_t, double, Currency, DateTime,
                   std::string, bool, std::shared_ptr<SafeArray>, ObjectPtr, MissingTag>;
  Storage value_;
};

using VariantList = std::vector<Variant>;

// Text of any value for layouts and messages: never fails (Null is "Null",
// an array "(Array)", an object its class name in parentheses).
std::string DisplayText(const Variant& value);

}  // namespace talvo
