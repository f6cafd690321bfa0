/*
 * Turns the request dictionaries of the Publish and Fetch actions into ordered JSON, and turns the
 * ERP's JSON answers back into SafeArray tables. On the request side, Entry fetches each required
 * key, Table checks each two-dimensional shape, Rows, Book and Line assemble each line object, and
 * ToJson converts single values. On the answer side, Items checks the "items" array against the
 * expected count, and DocumentText, ItemNumber and FromJson read each item's values. Any shape the
 * code does not accept ends in kExchangeFailed. BadRequest blames the caller's dictionary and
 * BadAnswer blames the ERP's JSON, and both end the call.
 */
#include "foundation/suite/exchange_wire.h"

#include <limits>
#include <string>
#include <vector>

#include "foundation/suite/exchange_settings.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::suite {
namespace {

using Json = nlohmann::ordered_json;

// The names of the header array's 22 elements and of the line table's 17
// scalar fields, by index: the wire names the ERP reads.
const std::vector<const char*> kHeaderFields = {"orderSeries",
                                                "partner",
                                                "title",
                                                "effectiveDate",
                                                "expiryDate",
                                                "paymentTerm",
                                                "shipTo",
                                                "currency",
                                                "buyer",
                                                "deliveryTerm",
                                                "contractOffice",
                                                "orderType",
                                                "partnerAddress",
                                                "originDocument",
                                                "contact",
                                                "creationDate",
                                                "paymentMethodText",
                                                "deliveryMethodText",
                                                "packagingTermText",
                                                "warrantyTermText",
                                                "penaltyTermText",
                                                "remarksText"};
// Names for the first index 0..16 of LINEFIELD, in order. Indexes 17 and 18 follow as userData and
// the schedule table, so LINEFIELD must have 19 entries in its first dimension.
const std::vector<const char*> kLineFields = {
    "partNo",        "effectiveDate", "expiryDate",     "quantity",
    "unit",          "price",         "discountAmount", "discountPercent",
    "orderUnit",     "breakupType",   "minQuantity",    "maxQuantity",
    "leadTime",      "remarkText",    "manufacturer",   "manufacturerPartNo",
    "supplierPartNo"};
constexpr int32_t kUserDataField = 17;
constexpr int32_t kScheduleField = 18;
const std::vector<const char*> kScheduleColumns = {"date", "quantity"};
const std::vector<const char*> kPriceTierColumns = {"quantity", "price"};
const std::vector<const char*> kDiscountTierColumns = {"quantity", "percent", "amount"};
// Their order fixes columns 2..5 of the Fetch answer table.
const std::vector<const char*> kFetchFigures = {"calledAmount", "calledQuantity", "invoicedAmount",
                                                "invoicedQuantity"};

[[noreturn]] void BadRequest(const std::string& what) {
  Raise(kExchangeFailed, "The request is not one the ERP exchange knows: " + what);
}

[[noreturn]] void BadAnswer(const std::string& what) {
  Raise(kExchangeFailed, "JSON that is not the exchange's answer: " + what);
}

// Copies the value into the caller's holder and returns a reference to it, so tables taken from
// that reference stay valid while the holder lives. A missing key fails before anything is read.
const Variant& Entry(const Dictionary& request, const char* key, Variant& holder) {
  if (!request.Exists(Variant(key))) BadRequest(std::string("it has no entry ") + key);
  holder = request.Item(Variant(key));
  return holder;
}

// A two-dimensional table whose first index runs 0..`fields`-1 (the
// second, from 0, is the row); `what` names it in failures.
const SafeArray& Table(const Variant& value, int32_t fields, const std::string& what) {
  // Only the first dimension's exact range and the second dimension's lower bound are checked. Any
  // number of rows is accepted.
  if (!value.IsArray() || value.AsArray().Dimensions() != 2 || value.AsArray().LBound(1) != 0 ||
      value.AsArray().UBound(1) != fields - 1 || value.AsArray().LBound(2) != 0) {
    BadRequest(what + " is no table of " + std::to_string(fields) + " fields by row");
  }
  return value.AsArray();
}

// A table (field, row) as an array of objects named by `columns`; null for
// an Empty value (nothing of that kind).
Json Rows(const Variant& value, const std::vector<const char*>& columns, const std::string& what) {
  // An absent table is sent as JSON null rather than as an empty array.
  if (value.IsEmpty() || value.IsNull()) return nullptr;
  const SafeArray& table = Table(value, static_cast<int32_t>(columns.size()), what);
  Json rows = Json::array();
  // Each row becomes one object keyed by the column names. For example, a schedule table with 2
  // fields and 3 rows gives three objects of the form {"date":…,"quantity":…}.
  for (int32_t row : table.Indexes(2)) {
    Json entry = Json::object();
    for (size_t k = 0; k < columns.size(); ++k) {
      entry[columns[k]] = ToJson(table.At(static_cast<int32_t>(k), row));
    }
    rows.push_back(std::move(entry));
  }
  return rows;
}

// One price or discount book of a line: its code and tiers, or null.
Json Book(const SafeArray& books, int32_t line, const std::vector<const char*>& columns,
          const std::string& what) {
  // A book table has index 0 for the tiers and index 1 for the code, with one column per line.
  // When only one of the two is present, both keys are still sent and the absent one is null.
  const Variant& tiers = books.At(0, line);
  const Variant& code = books.At(1, line);
  if ((tiers.IsEmpty() || tiers.IsNull()) && (code.IsEmpty() || code.IsNull())) return nullptr;
  return Json{{"code", ToJson(code)}, {"tiers", Rows(tiers, columns, what + " tiers")}};
}

Json Line(const SafeArray& lines, const SafeArray& prices, const SafeArray& discounts,
          int32_t line) {
  Json entry = Json::object();
  // The 17 scalar fields go by name first, followed by the user data at index 17 and the schedule
  // at index 18.
  for (size_t k = 0; k < kLineFields.size(); ++k) {
    entry[kLineFields[k]] = ToJson(lines.At(static_cast<int32_t>(k), line));
  }
  entry["userData"] = ToJson(lines.At(kUserDataField, line));
  entry["schedules"] =
      Rows(lines.At(kScheduleField, line), kScheduleColumns, "a line's delivery schedule");
  entry["priceBook"] = Book(prices, line, kPriceTierColumns, "PRICEBOOK");
  entry["discountBook"] = Book(discounts, line, kDiscountTierColumns, "DISCOUNT");
  return entry;
}

// Null gives the empty text and an integer gives its digits, so 4711 becomes "4711". A fractional
// number, a boolean, an array or an object fails.
std::string DocumentText(const Json& value) {
  if (value.is_null()) return std::string();
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();
  BadAnswer("a documentNo is neither text nor a whole number");
}

// An item number is a whole number, sent as one or as its digits ("000010");
// blank text means the ERP took no item.  Anything else ("ten") is a broken
// answer, refused before a line could be recorded under it.
Variant ItemNumber(const Json& value) {
  // Null stands for "no item" and is stored as 0. Text is checked after trimming but passed on
  // untrimmed, so "000010" stays text. Blank text also passes, because after trimming it has no
  // non-digit characters.
  if (value.is_null()) return Variant(int32_t{0});
  if (value.is_number_integer()) return FromJson(value);
  if (value.is_string()) {
    const std::string_view digits = TrimSpaces(value.get_ref<const std::string&>());
    if (digits.find_first_not_of("0123456789") == std::string_view::npos) return FromJson(value);
  }
  BadAnswer("an itemNo is not a whole number");
}

// The answer's items, which must be `count` objects; nothing without them.
const Json* Items(const Json& answer, int32_t count) {
  // A missing or null "items" yields nullptr, and the answer-table functions then return nothing.
  // A count mismatch fails: for example, 3 lines sent and 2 items answered is refused.
  if (!answer.contains("items") || answer["items"].is_null()) return nullptr;
  const Json& items = answer["items"];
  if (!items.is_array() || items.size() != static_cast<size_t>(count)) {
    BadAnswer("\"items\" is not an array of " + std::to_string(count) + " entries");
  }
  for (const Json& item : items) {
    if (!item.is_object()) BadAnswer("an entry of \"items\" is not an object");
  }
  return &items;
}

}  // namespace

// Integer and Long both go out as integers, and Currency goes out as a double. An array must be
// one-dimensional and is converted element by element. Missing counts as null. Any other kind of
// value fails.
Json ToJson(const Variant& value) {
  switch (value.type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Missing:
      return nullptr;
    case VarType::Boolean:
      return value.ToBool();
    case VarType::Integer:
    case VarType::Long:
      return value.ToLong();
    case VarType::Double:
    case VarType::Currency:
      return value.ToDouble();
    case VarType::Date:
      return value.ToDate().ToIso();
    case VarType::String:
      return value.ToString();
    case VarType::Array: {
      const SafeArray& array = value.AsArray();
      if (array.Dimensions() != 1) BadRequest("a table stands where a list of values belongs");
      Json list = Json::array();
      for (const Variant& element : array.elements()) list.push_back(ToJson(element));
      return list;
    }
    default:
      BadRequest(std::string("a value of kind ") + value.TypeName() + " cannot be sent");
  }
}

// JSON integers within the int32 range become 32-bit Variants. Larger ones become doubles, so
// 3000000000 arrives as 3e9. Fractional numbers are doubles and arrays become SafeArrays. A JSON
// object cannot be represented and fails.
Variant FromJson(const Json& value) {
  if (value.is_null()) return Variant::Null();
  if (value.is_boolean()) return Variant(value.get<bool>());
  if (value.is_string()) return Variant(value.get<std::string>());
  if (value.is_number_integer()) {
    const int64_t number = value.get<int64_t>();
    if (number >= std::numeric_limits<int32_t>::min() &&
        number <= std::numeric_limits<int32_t>::max()) {
      return Variant(static_cast<int32_t>(number));
    }
    return Variant(static_cast<double>(number));
  }
  if (value.is_number()) return Variant(value.get<double>());
  if (value.is_array()) {
    VariantList elements;
    for (const Json& element : value) elements.push_back(FromJson(element));
    return Variant(SafeArray::FromList(std::move(elements)));
  }
  BadAnswer("an object stands where a value belongs");
}

// BISID is only required to be present; its value is sent as it stands. HEADERFIELD must run
// exactly from 0 to 21, one value per header name.
Json PublishRequest(const Dictionary& request) {
  Variant plant, header_value, lines_value, prices_value, discounts_value;
  Entry(request, "BISID", plant);
  const Variant& header = Entry(request, "HEADERFIELD", header_value);
  if (!header.IsArray() || header.AsArray().Dimensions() != 1 || header.AsArray().LBound() != 0 ||
      header.AsArray().UBound() != static_cast<int32_t>(kHeaderFields.size()) - 1) {
    BadRequest("HEADERFIELD is no array of 22 header values");
  }
  // 19 counts the 17 scalar fields plus user data and the schedule. Each book has 2 entries: tiers
  // and code.
  const SafeArray& lines = Table(Entry(request, "LINEFIELD", lines_value), 19, "LINEFIELD");
  const SafeArray& prices = Table(Entry(request, "PRICEBOOK", prices_value), 2, "PRICEBOOK");
  const SafeArray& discounts = Table(Entry(request, "DISCOUNT", discounts_value), 2, "DISCOUNT");
  // Every book needs one column per line. For example, four lines (columns 0..3) require PRICEBOOK
  // and DISCOUNT to end at column 3 as well. Without this check, Book could read outside the book
  // tables.
  if (prices.UBound(2) != lines.UBound(2) || discounts.UBound(2) != lines.UBound(2)) {
    BadRequest("PRICEBOOK and DISCOUNT do not have one column per line of LINEFIELD");
  }
  Json json_header = Json::object();
  for (size_t k = 0; k < kHeaderFields.size(); ++k) {
    json_header[kHeaderFields[k]] = ToJson(header.AsArray().At(static_cast<int32_t>(k)));
  }
  Json json_lines = Json::array();
  for (int32_t line : lines.Indexes(2)) json_lines.push_back(Line(lines, prices, discounts, line));
  // Ordered JSON keeps these keys in the order written here, with "action" first.
  return Json{{"action", "Publish"},
              {"documentType", 12},
              {"plant", ToJson(plant)},
              {"header", std::move(json_header)},
              {"lines", std::move(json_lines)}};
}

Json FetchRequest(const Dictionary& request) {
  Variant plant, contract, items, buyer;
  Entry(request, "BISID", plant);
  Entry(request, "CONTRACT", contract);
  Entry(request, "CONTRACTPONO", items);
  Entry(request, "BUYERID", buyer);
  // Only a one-dimensional array is accepted. Its bounds are not checked.
  if (!items.IsArray() || items.AsArray().Dimensions() != 1) {
    BadRequest("CONTRACTPONO is no array of item numbers");
  }
  Json item_numbers = Json::array();
  for (const Variant& item : items.AsArray().elements()) {
    // Every present item number is sent as text, while blank entries are sent as null.
    item_numbers.push_back(item.IsNull() || item.IsEmpty() ? Json(nullptr) : Json(item.ToString()));
  }
  return Json{{"action", "Fetch"},
              {"documentType", 12},
              {"plant", ToJson(plant)},
              {"contract", ToJson(contract)},
              {"items", std::move(item_numbers)},
              {"buyer", ToJson(buyer)}};
}

// First index 0 holds the document and 1 the item, and the second index is the line. A count of 0
// returns nothing, but only after Items has checked that the answer holds 0 entries.
std::optional<SafeArray> PublishAnswerTable(const Json& answer, int32_t count) {
  const Json* items = Items(answer, count);
  if (!items || count == 0) return std::nullopt;
  SafeArray table(0, 1, 0, count - 1);
  for (int32_t i = 0; i < count; ++i) {
    const Json& item = (*items)[static_cast<size_t>(i)];
    table.At(0, i) = Variant(DocumentText(item.value("documentNo", Json(nullptr))));
    table.At(1, i) = ItemNumber(item.value("itemNo", Json(nullptr)));
  }
  return table;
}

// This layout is transposed compared with Publish: one row per item and columns 0..5, with the
// four figures in columns 2..5.
std::optional<SafeArray> FetchAnswerTable(const Json& answer, int32_t count) {
  const Json* items = Items(answer, count);
  if (!items || count == 0) return std::nullopt;
  SafeArray table(0, count - 1, 0, 5);
  for (int32_t i = 0; i < count; ++i) {
    const Json& item = (*items)[static_cast<size_t>(i)];
    table.At(i, 0) = Variant(DocumentText(item.value("documentNo", Json(nullptr))));
    table.At(i, 1) = ItemNumber(item.value("itemNo", Json(nullptr)));
    for (size_t k = 0; k < kFetchFigures.size(); ++k) {
      const Json figure = item.value(kFetchFigures[k], Json(nullptr));
      // A figure may be a number or null. Integer figures are also stored as doubles.
      if (!figure.is_null() && !figure.is_number()) {
        BadAnswer(std::string("\"") + kFetchFigures[k] + "\" is not a number");
      }
      table.At(i, static_cast<int32_t>(k) + 2) =
          figure.is_null() ? Variant::Null() : Variant(figure.get<double>());
    }
  }
  return table;
}

// A missing or null "errors" adds nothing, and a non-object fails. A message that is not text is
// stored as its JSON text, so 42 becomes "42". SetItem replaces an existing key.
void CopyAnswerErrors(const Json& answer, Dictionary& errors) {
  if (!answer.contains("errors") || answer["errors"].is_null()) return;
  const Json& reported = answer["errors"];
  if (!reported.is_object()) BadAnswer("\"errors\" is not an object");
  for (const auto& [key, message] : reported.items()) {
    errors.SetItem(Variant(key),
                   Variant(message.is_string() ? message.get<std::string>() : message.dump()));
  }
}

}  // namespace talvo::suite
