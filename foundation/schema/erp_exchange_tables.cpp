// Version 13: what the contract export and the activity import need from
// the tendering product, kept in the contract database so that a site loads
// it with talvo call:
//   PLANT              plants with their identifier at the ERP exchange
//                      (NordeGeneral.Plant);
//   CONTACT            the partner's contact the ERP knows for a supplier
//                      user (NordeGeneral.Contact);
//   TEMPLATEATTRIBUTE  user-defined attributes with their data type and
//   ATTRIBUTENAME      display names per locale (NordeTemplate.Attribute);
//   ERPDOCUMENT        the built-in ERP behind NordeExchange.Out when the
//   ERPDOCITEM         site names no ERP endpoint: each contract document
//                      it took, numbered by the database, with the request
//                      as it arrived, and its items with the called and
//                      invoiced figures recorded at the ERP.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {
namespace {

ColumnDef Required(std::string name, ColumnType type) {
  return Column(std::move(name), type, true);
}
ColumnDef Optional(std::string name, ColumnType type) {
  return Column(std::move(name), type);
}

TableDef Plant() {
  return {"PLANT",
          {Required("PLANTCODE", ColumnType::Text), Required("BISID", ColumnType::Integer),
           Optional("PLANTNAME", ColumnType::Text), Optional("LOCATION", ColumnType::Text)},
          {"PLANTCODE"},
          true,
          ""};
}

TableDef Contact() {
  return {"CONTACT",
          {Required("BUSINESSPARTNERID", ColumnType::Integer), Required("USERID", ColumnType::Text),
           Optional("CONTACTCODE", ColumnType::Text), Optional("CONTACTNAME", ColumnType::Text),
           Optional("MAIL", ColumnType::Text), Optional("PHONE", ColumnType::Text)},
          {"BUSINESSPARTNERID", "USERID"},
          true,
          ""};
}

TableDef TemplateAttribute() {
  return {"TEMPLATEATTRIBUTE",
          {Required("ATTRIBUTECODE", ColumnType::Text), Optional("DATATYPE", ColumnType::Integer),
           Optional("DISPLAYNAME", ColumnType::Text)},
          {"ATTRIBUTECODE"},
          true,
          ""};
}

TableDef AttributeName() {
  return {"ATTRIBUTENAME",
          {Required("ATTRIBUTECODE", ColumnType::Text), Required("LOCALEID", ColumnType::Integer),
           Optional("DISPLAYNAME", ColumnType::Text)},
          {"ATTRIBUTECODE", "LOCALEID"},
          true,
          ""};
}

TableDef ErpDocument() {
  return {"ERPDOCUMENT",
          {Required("DOCUMENTID", ColumnType::Integer), Optional("DOCUMENTNO", ColumnType::Text),
           Required("BISID", ColumnType::Integer), Optional("ORDERSERIES", ColumnType::Text),
           Optional("ORDERTYPE", ColumnType::Text), Optional("PARTNERCODE", ColumnType::Text),
           Optional("TITLE", ColumnType::Text), Optional("CURRENCYCODE", ColumnType::Text),
           Optional("TAKEN", ColumnType::Date), Optional("REQUEST", ColumnType::Text)},
          {"DOCUMENTID"},
          true,
          "DOCUMENTID"};
}

TableDef ErpDocItem() {
  return {
      "ERPDOCITEM",
      {Required("DOCUMENTID", ColumnType::Integer), Required("ITEMNO", ColumnType::Integer),
       Optional("PARTNO", ColumnType::Text), Optional("QUANTITY", ColumnType::Double),
       Optional("UNIT", ColumnType::Text), Optional("PRICE", ColumnType::Double),
       Optional("PRICEBOOKCODE", ColumnType::Text), Optional("DISCOUNTBOOKCODE", ColumnType::Text),
       Optional("CALLEDQUANTITY", ColumnType::Double), Optional("CALLEDAMOUNT", ColumnType::Double),
       Optional("INVOICEDQUANTITY", ColumnType::Double),
       Optional("INVOICEDAMOUNT", ColumnType::Double)},
      {"DOCUMENTID", "ITEMNO"},
      true,
      ""};
}

}  // namespace

Migration ErpExchangeTablesMigration() {
  Migration migration;
  migration.version = 13;
  migration.description = "plants, contacts, attributes and the built-in ERP";
  migration.tables = {Plant(),         Contact(),     TemplateAttribute(),
                      AttributeName(), ErpDocument(), ErpDocItem()};
  migration.indexes = {
      {"IX_ERPDOCUMENT_NUMBER", "ERPDOCUMENT", {"DOCUMENTNO"}},
  };
  return migration;
}

}  // namespace talvo::schema
