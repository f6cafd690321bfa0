// Variant -> JSON.  Chooses, for every value, the plainest form that decodes
// back to the identical value (see json_codec.h for the forms).
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/json_codec.h"
#include "app/json_tags.h"
#include "foundation/data_access/recordset.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"
#include "utility/posted_form/posted_form.h"

namespace talvo::json {
namespace {

std::string ToHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 0x0f]);
  }
  return hex;
}

Json Tagged(const char* tag, Json value) {
  Json object = Json::object();
  object[tag] = std::move(value);
  return object;
}

Json EncodeString(const std::string& text) {
  // JSON text is Unicode; bytes that are not UTF-8 travel as hex so that
  // nothing is replaced or lost.
  if (IsValidUtf8(text)) return Json(text);
  return Tagged(tag::kBytes, ToHex(text));
}

// A whole double in the 32-bit range would read back as a Long when
// written as a bare number by a JSON writer that drops ".0" (JavaScript
// does), so it carries its tag.
Json EncodeDouble(double value) {
  if (std::isnan(value)) return Tagged(tag::kDouble, "NaN");
  if (std::isinf(value)) return Tagged(tag::kDouble, value > 0 ? "Infinity" : "-Infinity");
  bool whole = std::trunc(value) == value;
  bool long_range =
      value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
  if (whole && long_range) return Tagged(tag::kDouble, value);
  return Json(value);
}

// Exactly four decimals: "12.3400", "-0.0001".
std::string CurrencyText(Currency currency) {
  int64_t scaled = currency.scaled;
  bool negative = scaled < 0;
  // Work on the unsigned magnitude: the most negative scaled value has no
  // positive counterpart.
  uint64_t magnitude =
      negative ? ~static_cast<uint64_t>(scaled) + 1 : static_cast<uint64_t>(scaled);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / Currency::kScale),
                static_cast<unsigned long long>(magnitude % Currency::kScale));
  return buf;
}

Json EncodeDate(DateTime date) {
  // A serial outside the years 100 to 9999 (read from a database written
  // before such dates were refused) has no calendar text to compute.
  if (!date.IsValid()) return Tagged(tag::kDate, date.serial);
  std::string iso = date.ToIso();
  auto parsed = DateTime::Parse(iso);
  // Text when it reads back to the same instant; the serial when the value
  // carries fractions of a second (or lies outside the calendar text).
  if (parsed && parsed->serial == date.serial) return Tagged(tag::kDate, iso);
  return Tagged(tag::kDate, date.serial);
}

class Encoder {
 public:
  Json Value(const Variant& value);

 private:
  Json Array(const SafeArray& array);
  Json Dict(const Dictionary& dictionary);
  Json Object(const ObjectPtr& object);
  Json Rows(db::Recordset& recordset);
  bool HasPlainKeys(const Dictionary& dictionary) const;

  // Dictionaries being encoded, outermost first: a dictionary that contains
  // itself has no finite JSON form.
  std::vector<const talvo::Object*> open_;
};

Json Encoder::Value(const Variant& value) {
  switch (value.type()) {
    case VarType::Empty:
      return Tagged(tag::kEmpty, true);
    case VarType::Null:
      return Json(nullptr);
    case VarType::Missing:
      return Tagged(tag::kMissing, true);
    case VarType::Integer:
      return Tagged(tag::kInt16, value.ToInteger());
    case VarType::Long:
      return Json(value.ToLong());
    case VarType::Double:
      return EncodeDouble(value.ToDouble());
    case VarType::Currency:
      return Tagged(tag::kCurrency, CurrencyText(value.ToCurrency()));
    case VarType::Date:
      return EncodeDate(value.ToDate());
    case VarType::String:
      return EncodeString(value.ToString());
    case VarType::Boolean:
      return Json(value.ToBool());
    case VarType::Array:
      return Array(value.AsArray());
    case VarType::Object:
      return Object(value.AsObject());
  }
  return Json(nullptr);  // not reached: every kind is handled above
}

Json Encoder::Array(const SafeArray& array) {
  Json items = Json::array();
  for (const Variant& element : array.elements()) items.push_back(Value(element));
  if (array.Dimensions() == 1 && array.LBound() == 0) return items;
  Json bounds = Json::array();
  for (int d = 1; d <= array.Dimensions(); ++d) {
    bounds.push_back(Json::array({array.LBound(d), array.UBound(d)}));
  }
  Json body = Json::object();
  body["bounds"] = std::move(bounds);
  body["items"] = std::move(items);
  return Tagged(tag::kArray, std::move(body));
}

bool Encoder::HasPlainKeys(const Dictionary& dictionary) const {
  if (dictionary.compare_mode() != Dictionary::CompareMode::Binary) return false;
  for (const Dictionary::Entry& entry : dictionary.entries()) {
    if (!entry.key.IsString()) return false;
    std::string key = entry.key.ToString();
    if (!key.empty() && key[0] == '$') return false;  // would read as a tag
    if (!IsValidUtf8(key)) return false;
  }
  return true;
}

Json Encoder::Dict(const Dictionary& dictionary) {
  for (const talvo::Object* open : open_) {
    if (open == &dictionary) {
      Raise(err::kInvalidProcedureCall,
            "A dictionary that contains itself cannot be written as JSON");
    }
  }
  open_.push_back(&dictionary);
  Json result;
  if (HasPlainKeys(dictionary)) {
    result = Json::object();
    for (const Dictionary::Entry& entry : dictionary.entries()) {
      result[entry.key.ToString()] = Value(entry.value);
    }
  } else {
    Json entries = Json::array();
    for (const Dictionary::Entry& entry : dictionary.entries()) {
      entries.push_back(Json::array({Value(entry.key), Value(entry.value)}));
    }
    if (dictionary.compare_mode() == Dictionary::CompareMode::Binary) {
      result = Tagged(tag::kDict, std::move(entries));
    } else {
      Json body = Json::object();
      body["compare"] = "text";
      body["entries"] = std::move(entries);
      result = Tagged(tag::kDict, std::move(body));
    }
  }
  open_.pop_back();
  return result;
}

// A record set a method returns (a list for a page): its column names and
// its rows from the first, each row's values in column order.
Json Encoder::Rows(db::Recordset& recordset) {
  Json fields = Json::array();
  for (int32_t i = 0; i < recordset.FieldCount(); ++i) fields.push_back(recordset.FieldName(i));
  Json rows = Json::array();
  if (recordset.RecordCount() > 0) recordset.MoveFirst();
  for (; !recordset.IsEOF(); recordset.MoveNext()) {
    Json row = Json::array();
    for (int32_t i = 0; i < recordset.FieldCount(); ++i) row.push_back(Value(recordset.Field(i)));
    rows.push_back(std::move(row));
  }
  Json body = Json::object();
  body["fields"] = std::move(fields);
  body["rows"] = std::move(rows);
  return Tagged(tag::kRecordset, std::move(body));
}

Json Encoder::Object(const ObjectPtr& object) {
  if (!object) return Tagged(tag::kNothing, true);
  if (auto dictionary = std::dynamic_pointer_cast<Dictionary>(object)) return Dict(*dictionary);
  if (auto recordset = std::dynamic_pointer_cast<db::Recordset>(object)) {
    if (recordset->IsOpen()) return Rows(*recordset);
  }
  if (auto form = std::dynamic_pointer_cast<utility::PostedForm>(object)) {
    Json fields = Json::array();
    for (const auto& field : form->fields()) {
      fields.push_back(Json::array({field->name(), Json(field->values())}));
    }
    return Tagged(tag::kForm, std::move(fields));
  }
  return Tagged(tag::kObject, object->ClassName());
}

}  // namespace

Json Encode(const Variant& value) {
  return Encoder().Value(value);
}

std::string Dump(const Json& json, int indent) {
  // Encode never produces invalid UTF-8; replacing is the safety net for
  // texts built elsewhere (failure descriptions from a database engine).
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace talvo::json
