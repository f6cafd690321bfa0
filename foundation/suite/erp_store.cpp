/*
 * Acts as a local ERP endpoint backed by tables ERPDOCUMENT and ERPDOCITEM. AnswerFromErpStore
 * dispatches a JSON request on its "action" to Publish or Fetch and returns an answer shaped like
 * a remote ERP's, with "items" and/or "errors". Publish checks the header and every line first. It
 * stores the document header only on reaching the first accepted line, numbers the document from
 * its new DOCUMENTID, and stores each accepted line as items 10, 20, and so on. Fetch reads back
 * the called and invoiced figures of the requested items at one plant. RecordErpActivity and
 * ErpDocument look documents up by number across all plants.
 */
#include "foundation/suite/erp_store.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/suite/exchange_settings.h"
#include "foundation/suite/exchange_wire.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::suite {
namespace {

using Json = nlohmann::ordered_json;

// Source reported with each failure this file raises directly.
constexpr const char* kSource = "NordeExchange.Out";

// A missing key, a null value or a non-object reads as an empty string. A string comes back as it
// is, and any other JSON value as its serialised text, so 42 gives "42" and true gives "true".
std::string Text(const Json& object, const char* key) {
  const Json value = object.is_object() ? object.value(key, Json(nullptr)) : Json(nullptr);
  if (value.is_string()) return value.get<std::string>();
  return value.is_null() ? std::string() : value.dump();
}

// Same lookup as Text, but converted with FromJson. A non-object or a missing key converts JSON
// null.
Variant Value(const Json& object, const char* key) {
  return FromJson(object.is_object() ? object.value(key, Json(nullptr)) : Json(nullptr));
}

// The plant must be a JSON integer, so 3 passes while "3" and 3.0 fail.
int32_t Plant(const Json& request) {
  const Json plant = request.value("plant", Json(nullptr));
  if (!plant.is_number_integer()) {
    Raise(kExchangeFailed, "The request names no plant of the exchange (\"plant\")");
  }
  return plant.get<int32_t>();
}

// Why the ERP refuses a line; nothing when it takes it.
std::optional<std::string> LineRefusal(const Json& line) {
  // The part number is checked first, so a line lacking both a part number and a unit reports only
  // the part number.
  if (IsBlankText(Text(line, "partNo"))) return "The part number is missing";
  if (IsBlankText(Text(line, "unit"))) return "The unit is missing";
  return std::nullopt;
}

// %07d pads to at least seven digits. Series "EX" with counter 1 gives "EX0000001", and 12345678
// gives eight digits.
std::string DocumentNumber(const std::string& series, int32_t counter) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%07d", counter);
  return series + digits;
}

struct StoredDocument {
  int32_t id = 0;
  std::string number;
};

// Stores the document's header, numbered from the database's counter.
StoredDocument StoreDocument(db::Connection& connection, const Json& request, int32_t plant) {
  // Publish has already returned unless the request holds a header object with a non-blank order
  // series, so the key exists here.
  const Json& header = request["header"];
  const std::string series(TrimSpaces(Text(header, "orderSeries")));
  // The condition is never true, so this opens an empty, updatable recordset of the table's
  // columns that serves only to add one row.
  db::RecordsetPtr document = connection.Open("SELECT * FROM ERPDOCUMENT WHERE 0=1",
                                              db::CursorType::Static, db::LockType::Optimistic);
  document->AddNew();
  document->SetField("BISID", Variant(plant));
  document->SetField("ORDERSERIES", Variant(series));
  document->SetField("ORDERTYPE", Value(header, "orderType"));
  document->SetField("PARTNERCODE", Value(header, "partner"));
  document->SetField("TITLE", Value(header, "title"));
  document->SetField("CURRENCYCODE", Value(header, "currency"));
  document->SetField("TAKEN", Variant(Clock::Now()));
  document->SetField("REQUEST",
                     Variant(request.dump(-1, ' ', false, Json::error_handler_t::replace)));
  document->Update();
  // DOCUMENTID is assigned by the database on Update and read back from the added row.
  const int32_t id = document->Field("DOCUMENTID").ToLong();
  CloseRecordset(document);
  // The number depends on the id known only after the insert, so it is written by a second
  // statement.
  StoredDocument stored{id, DocumentNumber(series, id)};
  connection.Execute("UPDATE ERPDOCUMENT SET DOCUMENTNO = " + db::SqlText(stored.number) +
                     " WHERE DOCUMENTID = " + db::SqlLong(id));
  return stored;
}

void StoreItem(const db::ConnectionPtr& connection, int32_t document_id, int32_t item_no,
               const Json& line) {
  Dictionary item;
  item.Add(Variant("DOCUMENTID"), Variant(document_id));
  item.Add(Variant("ITEMNO"), Variant(item_no));
  item.Add(Variant("PARTNO"), Value(line, "partNo"));
  item.Add(Variant("QUANTITY"), Value(line, "quantity"));
  item.Add(Variant("UNIT"), Value(line, "unit"));
  item.Add(Variant("PRICE"), Value(line, "price"));
  // Value on a missing or non-object book reads Null, so such a line stores a Null code.
  item.Add(Variant("PRICEBOOKCODE"), Value(line.value("priceBook", Json(nullptr)), "code"));
  item.Add(Variant("DISCOUNTBOOKCODE"), Value(line.value("discountBook", Json(nullptr)), "code"));
  InsertTable("ERPDOCITEM", item, connection);
}

// Returns 0 when no row matches. When several documents share a number, the lowest DOCUMENTID
// wins. A plant narrows the search to that BISID.
int32_t DocumentId(db::Connection& connection, const std::string& document_no,
                   std::optional<int32_t> plant) {
  std::string sql =
      "SELECT DOCUMENTID FROM ERPDOCUMENT WHERE DOCUMENTNO = " + db::SqlString(document_no);
  if (plant) sql += " AND BISID = " + db::SqlLong(*plant);
  db::RecordsetPtr row = connection.Open(sql + " ORDER BY DOCUMENTID");
  const int32_t id = row->IsEOF() ? 0 : row->Field(int32_t{0}).ToLong();
  CloseRecordset(row);
  return id;
}

Json Publish(const Json& request) {
  const int32_t plant = Plant(request);
  const Json header = request.value("header", Json::object());
  const Json lines = request.value("lines", Json::array());
  if (!header.is_object() || !lines.is_array()) {
    Raise(kExchangeFailed, "The request holds no contract header and lines");
  }
  if (IsBlankText(Text(header, "orderSeries"))) {
    // A missing order series refuses the whole request before anything is stored, and the answer
    // has no "items".
    return Json{{"errors", {{"HEADER", "The order series is missing"}}}};
  }
  Json errors = Json::object();
  // Every line is judged before any write, so the "errors" of the answer are complete even for
  // lines after the first refusal.
  std::vector<bool> taken;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::string> refusal = LineRefusal(lines[i]);
    if (refusal) errors["LINE " + std::to_string(i)] = *refusal;
    taken.push_back(!refusal);
  }
  Json items = Json::array();
  StoredDocument document;
  db::ConnectionPtr connection = GetTalvoConnection();
  int32_t item_no = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!taken[i]) {
      items.push_back(Json{{"documentNo", ""}, {"itemNo", 0}});
      continue;
    }
    // The document is stored with its first item: a request whose every
    // line is refused leaves nothing behind.
    if (document.id == 0) document = StoreDocument(*connection, request, plant);
    // Item numbers advance only for accepted lines, so refused lines leave no gaps.
    item_no += 10;
    StoreItem(connection, document.id, item_no, lines[i]);
    items.push_back(Json{{"documentNo", document.number}, {"itemNo", item_no}});
  }
  CloseConnection(connection);
  Json answer{{"items", std::move(items)}};
  if (!errors.empty()) answer["errors"] = std::move(errors);
  return answer;
}

Json Fetch(const Json& request) {
  const int32_t plant = Plant(request);
  const std::string document_no = Text(request, "contract");
  const Json items = request.value("items", Json::array());
  db::ConnectionPtr connection = GetTalvoConnection();
  const int32_t document_id = DocumentId(*connection, document_no, plant);
  if (document_id == 0) {
    return Json{{"errors",
                 {{"CONTRACT", "Document '" + document_no + "' is not known at plant " +
                                   std::to_string(plant)}}}};
  }
  Json answered = Json::array();
  Json errors = Json::object();
  for (size_t i = 0; i < items.size(); ++i) {
    // A string item is used as it is, and any other JSON value as its serialised text, so 10 and
    // "10" both look up item 10.
    const std::string item_text =
        items[i].is_string() ? items[i].get<std::string>() : items[i].dump();
    const Variant item(item_text);
    // Non-numeric item text runs no query and is reported as not part of the document, so "abc"
    // gives an "ITEM" error.
    db::RecordsetPtr row =
        item.IsNumeric()
            ? connection->Open(
                  "SELECT ITEMNO, CALLEDAMOUNT, CALLEDQUANTITY, INVOICEDAMOUNT, INVOICEDQUANTITY"
                  " FROM ERPDOCITEM WHERE DOCUMENTID = " +
                  db::SqlLong(document_id) + " AND ITEMNO = " + db::SqlLong(item.ToLong()))
            : nullptr;
    if (!row || row->IsEOF()) {
      errors["ITEM " + std::to_string(i)] =
          "Item " + item_text + " is not part of document '" + document_no + "'";
      continue;
    }
    Json entry{{"documentNo", document_no}, {"itemNo", row->Field(int32_t{0}).ToLong()}};
    const char* names[] = {"calledAmount", "calledQuantity", "invoicedAmount", "invoicedQuantity"};
    for (int32_t k = 0; k < 4; ++k) {
      const Variant figure = row->Field(k + 1);
      // A figure never recorded is answered as 0.0.
      entry[names[k]] = figure.IsNull() ? 0.0 : figure.ToDouble();
    }
    answered.push_back(std::move(entry));
    CloseRecordset(row);
  }
  CloseConnection(connection);
  // A single unknown item discards every item found, and the answer carries only errors.
  if (!errors.empty()) return Json{{"errors", std::move(errors)}};
  return Json{{"items", std::move(answered)}};
}

}  // namespace

// Any action other than Publish or Fetch, including a missing one that reads as an empty string,
// raises kExchangeFailed.
Json AnswerFromErpStore(const Json& request) {
  const std::string action = Text(request, "action");
  if (action == "Publish") return Publish(request);
  if (action == "Fetch") return Fetch(request);
  Raise(kExchangeFailed, "The built-in ERP does not know the action '" + action + "'");
}

void RecordErpActivity(const std::string& document_no, int32_t item_no,
                       const Variant& called_quantity, const Variant& called_amount,
                       const Variant& invoiced_quantity, const Variant& invoiced_amount) {
  db::ConnectionPtr connection = GetTalvoConnection();
  // Looked up without a plant, so the first document of that number at any plant is updated.
  const int32_t document_id = DocumentId(*connection, document_no, std::nullopt);
  Dictionary figures;
  figures.Add(Variant("CALLEDQUANTITY"), called_quantity);
  figures.Add(Variant("CALLEDAMOUNT"), called_amount);
  figures.Add(Variant("INVOICEDQUANTITY"), invoiced_quantity);
  figures.Add(Variant("INVOICEDAMOUNT"), invoiced_amount);
  Dictionary key;
  key.Add(Variant("DOCUMENTID"), Variant(document_id));
  key.Add(Variant("ITEMNO"), Variant(item_no));
  // A document that is not found (id 0) fails before the table is queried. Otherwise the
  // (DOCUMENTID, ITEMNO) row must exist, so no figures are ever inserted here.
  if (document_id == 0 ||
      !CheckIfExistsInTable("ERPDOCITEM", key.Keys(), key.Items(),
                            SafeArray::FromList({Variant(false), Variant(false)}), connection)) {
    throw Failure(
        err::kInvalidProcedureCall, kSource,
        "The ERP holds no item " + std::to_string(item_no) + " of document '" + document_no + "'");
  }
  // The four figures replace whatever was recorded before, Null included.
  UpdateTable("ERPDOCITEM", figures, key, connection);
  CloseConnection(connection);
}

DictionaryPtr ErpDocument(const std::string& document_no) {
  db::ConnectionPtr connection = GetTalvoConnection();
  const int32_t document_id = DocumentId(*connection, document_no, std::nullopt);
  if (document_id == 0) {
    throw Failure(err::kInvalidProcedureCall, kSource,
                  "The ERP holds no document '" + document_no + "'");
  }
  auto document = Dictionary::Create();
  db::RecordsetPtr header = connection->Open(
      "SELECT DOCUMENTNO, BISID, ORDERSERIES, ORDERTYPE, PARTNERCODE, TITLE, CURRENCYCODE,"
      " TAKEN, REQUEST FROM ERPDOCUMENT WHERE DOCUMENTID = " +
      db::SqlLong(document_id));
  // Header columns are copied under the names the recordset reports, in select order.
  for (int32_t i = 0; i < header->FieldCount(); ++i) {
    document->Add(Variant(header->FieldName(i)), header->Field(i));
  }
  CloseRecordset(header);
  VariantList items;
  db::RecordsetPtr rows = connection->Open(
      "SELECT ITEMNO, PARTNO, QUANTITY, UNIT, PRICE, PRICEBOOKCODE, DISCOUNTBOOKCODE,"
      " CALLEDQUANTITY, CALLEDAMOUNT, INVOICEDQUANTITY, INVOICEDAMOUNT FROM ERPDOCITEM"
      " WHERE DOCUMENTID = " +
      db::SqlLong(document_id) + " ORDER BY ITEMNO");
  for (; !rows->IsEOF(); rows->MoveNext()) {
    auto item = Dictionary::Create();
    for (int32_t i = 0; i < rows->FieldCount(); ++i) {
      item->Add(Variant(rows->FieldName(i)), rows->Field(i));
    }
    items.push_back(Variant(item));
  }
  CloseRecordset(rows);
  CloseConnection(connection);
  // Items are ordered by ITEMNO. A document with no items gets an empty array under "ITEMS".
  document->Add(Variant("ITEMS"), Variant(SafeArray::FromList(std::move(items))));
  return document;
}

}  // namespace talvo::suite
