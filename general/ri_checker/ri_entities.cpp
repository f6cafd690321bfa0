/*
 * Holds the fixed table of master entities that the contract module refers to, and turns an entity
 * and a key value into SQL that looks for a reference. FindRIEntity gives the table row, RenderKey
 * writes the key value as a literal in the entity's rendering, and ReferenceStatement builds one
 * query per referring table from that literal. The table is built once on first use and never
 * changes, so the pointers FindRIEntity returns stay valid for the whole run.
 */
#include "general/ri_checker/ri_entities.h"

#include <cmath>

#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"

namespace talvo::general {
namespace {

using R = KeyRendering;

const std::vector<RIEntity>& Entities() {
  // Origins and columns are upper case. Each entity lists its referring tables in the order they
  // are queried.
  static const std::vector<RIEntity> entities{
      {"ADDRESS",
       "ADDRESSID",
       R::Number,
       {{"CONTRACTHEADER", {"SHIPTOADDR", "SHIPFMADDR"}},
        {"CONTRACTLINE", {"SHIPTOADDR", "SHIPFMADDR"}}}},
      {"BUSINESSPARTNER",
       "BUSINESSPARTNERID",
       R::Number,
       {{"CONTRACTHEADER", {"BUSINESSPARTNERID"}}, {"ALERT", {"BUSINESSPARTNERID"}}}},
      {"CATEGORY", "CATEGORYID", R::Number, {{"CONTRACTHEADER", {"CATEGORYID"}}}},
      {"PLANT", "PLANTCODE", R::NumberAsText, {{"CONTRACTRESULT", {"PLANTCODE"}}}},
      {"COMMODITY", "COMMODITYCODE", R::Text, {{"CONTRACTLINE", {"COMMCODE"}}}},
      {"CURRENCY", "CURRENCYCODE", R::Text, {{"CONTRACTHEADER", {"CURRENCYCODE"}}}},
      {"DELIVERYMETHOD",
       "DELIVERYMETHODCODE",
       R::Text,
       {{"CONTRACTHEADER", {"DELIVERYMETHODCODE"}}}},
      {"DELIVERYTERM", "DELIVERYTERMCODE", R::Text, {{"CONTRACTHEADER", {"DELIVERYTERMCODE"}}}},
      {"OFFICE",
       "OFFICEDESCRIPTION",
       R::Text,
       {{"CONTRACTHEADER", {"CONTRACTOFFICE"}}, {"CONTRACTLINE", {"ADMINOFFICE"}}}},
      {"PACKAGINGTERM", "PACKAGINGTERMCODE", R::Text, {{"CONTRACTHEADER", {"PACKAGINGTERMCODE"}}}},
      {"PAYMENTMETHOD", "PAYMENTMETHODCODE", R::Text, {{"CONTRACTHEADER", {"PAYMENTMETHODCODE"}}}},
      {"PAYMENTTERM", "PAYMENTTERMCODE", R::Text, {{"CONTRACTHEADER", {"PAYMENTTERMCODE"}}}},
      {"PENALTYTERM", "PENALTYTERMCODE", R::Text, {{"CONTRACTHEADER", {"PENALTYTERMCODE"}}}},
      {"PRODUCT", "PRODUCTID", R::Number, {{"CONTRACTLINE", {"PRODID"}}}},
      {"UNIT",
       "UNITCODE",
       R::Text,
       {{"CONTRACTLINE", {"UNIT"}}, {"CONTRACTUSERDATA", {"UNITCODE"}}}},
      {"USER",
       "USERID",
       R::Text,
       {{"CONTRACTHEADER", {"BUYERID", "SUPPLIERID"}},
        {"ALERT", {"RECEIVERID", "SENDERID"}},
        {"ALERTSSUBSCRIPTION", {"USERID"}}}},
      {"WARRANTYTERM", "WARRANTYTERMCODE", R::Text, {{"CONTRACTHEADER", {"WARRANTYTERMCODE"}}}},
  };
  return entities;
}

// The key value as a 32-bit integer: its text must read as a whole number
// in range (an empty key, "15x" and 2.5 all fail).
int32_t WholeKey(const std::string& text) {
  Variant value(text);
  double number = 0;
  try {
    number = value.ToDouble();
  } catch (const Failure&) {
    Raise(err::kTypeMismatch, "Type mismatch: the key value '" + text + "' is not a number");
  }
  // NaN, infinities, fractions and values outside int32 are refused: "2.5" and "3000000000" raise
  // an overflow, while "7" and "-7" pass.
  if (!std::isfinite(number) || std::trunc(number) != number || number < INT32_MIN ||
      number > INT32_MAX) {
    Raise(err::kOverflow, "Overflow: the key value '" + text + "' is not a 32-bit whole number");
  }
  return static_cast<int32_t>(number);
}

}  // namespace

const RIEntity* FindRIEntity(const std::string& upper_origin) {
  for (const RIEntity& entity : Entities()) {
    // The comparison is exact, so the caller must upper-case the origin first. An unknown origin
    // gives null.
    if (upper_origin == entity.origin) return &entity;
  }
  return nullptr;
}

std::string RenderKey(const RIEntity& entity, const Variant& key_value) {
  // A Null key is refused for every rendering.
  if (key_value.IsNull()) Raise(err::kInvalidUseOfNull, "Invalid use of Null: the key value");
  const std::string text = key_value.ToString();
  switch (entity.rendering) {
    case R::Number:
      return db::SqlLong(WholeKey(text));
    case R::NumberAsText:
      // Reading the text as a number first normalises it: "007" and "7.0" are both written as the
      // text 7.
      return db::SqlString(std::to_string(WholeKey(text)));
    case R::Text:
    // Text, and any rendering not listed, uses the value's text as it is.
    default:
      return db::SqlString(text);
  }
}

std::string ReferenceStatement(const ReferringColumns& reference, const std::string& key) {
  std::string columns, condition;
  for (const char* column : reference.columns) {
    columns += (columns.empty() ? "" : ", ") + std::string(column);
    // Every column is compared with the same literal, joined by OR, and the leading blank follows
    // WHERE. ADDRESS with the literal 12 on CONTRACTHEADER gives SELECT TOP 1 SHIPTOADDR,
    // SHIPFMADDR FROM CONTRACTHEADER WHERE SHIPTOADDR=12 OR SHIPFMADDR=12.
    condition += (condition.empty() ? " " : " OR ") + std::string(column) + "=" + key;
  }
  return "SELECT TOP 1 " + columns + " FROM " + reference.table + " WHERE" + condition;
}

}  // namespace talvo::general
