// Version 1: the eight contract tables, with the PostgreSQL functions and
// operators that make the system's date SQL mean the same on both engines.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {
namespace {

// Makes a nullable integer column with no default. Like the helpers below, it wraps Column, whose
// third argument marks the column not null and whose fourth is its default as text.
ColumnDef Int(std::string name) {
  return Column(std::move(name), ColumnType::Integer);
}
// Makes a non-null integer column, for every key column of the contract tables.
ColumnDef Key(std::string name) {
  return Column(std::move(name), ColumnType::Integer, true);
}
// Flags are non-null with the default "0", so StoredInsteadOfNull in metadata.cpp reports 0 for
// them when a writer leaves them null.
ColumnDef Flag(std::string name) {
  return Column(std::move(name), ColumnType::Flag, true, "0");
}
ColumnDef Dbl(std::string name) {
  return Column(std::move(name), ColumnType::Double);
}
ColumnDef Date(std::string name) {
  return Column(std::move(name), ColumnType::Date);
}
ColumnDef Text(std::string name) {
  return Column(std::move(name), ColumnType::Text);
}
// Statuses start at UnderDraft (5).
ColumnDef Status(std::string name) {
  // The default "5" sits on a nullable column. StoredInsteadOfNull therefore returns nothing for a
  // status column, and only code that reads default_value directly sees the 5.
  return Column(std::move(name), ColumnType::Integer, false, "5");
}

// The header is keyed and numbered by its single CONTRACTHEADERID. The true makes the database
// enforce the key, and the last field names CONTRACTHEADERID as the identity column the database
// numbers.
TableDef ContractHeader() {
  return {"CONTRACTHEADER",
          {Key("CONTRACTHEADERID"),
           Text("TITLE"),
           Int("ORIGIN"),
           Text("ORIGINDOCNUM"),
           Date("CREATIONDATE"),
           Date("EFFECTIVEDATE"),
           Date("EXPIRYDATE"),
           Status("HEADERSTATUS"),
           Int("BUSINESSPARTNERID"),
           Text("SUPPLIERID"),
           Text("BUYERID"),
           Flag("AUTHORISEALLBUYERS"),
           Int("CATEGORYID"),
           Text("CONTRACTOFFICE"),
           Text("CURRENCYCODE"),
           Dbl("MINAMOUNT"),
           Dbl("MAXAMOUNT"),
           Flag("VALUECONTROL"),
           Dbl("CALLEDAMOUNT"),
           Dbl("INVOICEDAMOUNT"),
           Flag("BPAPPROVALREQ"),
           Flag("BPAPPROVALLAST"),
           Int("SHIPTOADDR"),
           Int("SHIPFMADDR"),
           Date("DELBEGINDT"),
           Date("DELENDDT"),
           Text("PAYMENTTERMCODE"),
           Text("PAYMENTMETHODCODE"),
           Text("DELIVERYTERMCODE"),
           Text("DELIVERYMETHODCODE"),
           Text("PACKAGINGTERMCODE"),
           Text("WARRANTYTERMCODE"),
           Text("PENALTYTERMCODE"),
           Text("REMARKS"),
           Flag("DELIVERYSCHEDULE"),
           Flag("EXPORTED")},
          {"CONTRACTHEADERID"},
          true,
          "CONTRACTHEADERID"};
}

// A line is keyed by its header and its own number. The key is enforced, but no identity is named,
// so the writer supplies CONTRACTLINEID.
TableDef ContractLine() {
  return {"CONTRACTLINE",
          {Key("CONTRACTHEADERID"),
           Key("CONTRACTLINEID"),
           Int("ORIGIN"),
           Text("ORIGINDOCNO"),
           Int("ORIGINDOCLINENO"),
           Status("LINESTATUS"),
           Date("EFFECTIVEDATE"),
           Date("EXPIRYDATE"),
           Int("PRODID"),
           Text("PRODPARTNO"),
           Text("PRODDESC"),
           Text("COMMCODE"),
           Text("ADMINOFFICE"),
           Int("SHIPTOADDR"),
           Int("SHIPFMADDR"),
           Dbl("QUANTITY"),
           Dbl("MAXQUANTITY"),
           Dbl("MINQUANTITY"),
           Dbl("MAXAMOUNT"),
           Dbl("MINAMOUNT"),
           Flag("VALUECONTROL"),
           Text("UNIT"),
           Dbl("PRICE"),
           Dbl("DISCPERC"),
           Dbl("DISCAMOUNT"),
           Dbl("LANDEDCOST"),
           Dbl("HANDLNGCHG"),
           Dbl("FREIGHTCHG"),
           Dbl("TAXPERCENT"),
           Dbl("LINEAMOUNT"),
           Int("BREAKUPTYPE"),
           Flag("INCLPRICEBKP"),
           Flag("INCLDISCBKP"),
           Int("PRICEDISCELIGIBILITY"),
           Date("DELBEGINDT"),
           Date("DELENDDT"),
           Text("REMARK"),
           Int("LEADTIME"),
           Dbl("LOTSIZE"),
           Text("PROJCODE"),
           Text("MANUFACRER"),
           Text("MANPARTNO"),
           Text("SULRPARTNO"),
           Dbl("CALLEDQUANTITY"),
           Dbl("CALLEDAMOUNT"),
           Dbl("INVOICEDQUANTITY"),
           Dbl("INVOICEDAMOUNT"),
           Flag("RFQGENERATED")},
          {"CONTRACTHEADERID", "CONTRACTLINEID"},
          true,
          ""};
}

// The tables that hang on a line: their keys are kept by their writers
// (the tier operations refuse a second tier of one quantity), not by the
// database.
TableDef LineChild(std::string name, std::vector<ColumnDef> columns,
                   std::vector<std::string> key_rest) {
  // Each child starts with the two line key columns, so its key begins with the line's key. For
  // example, CONTRACTPRICE gets columns CONTRACTHEADERID, CONTRACTLINEID, QUANTITY and PRICE, with
  // key (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY).
  std::vector<ColumnDef> all{Key("CONTRACTHEADERID"), Key("CONTRACTLINEID")};
  all.insert(all.end(), columns.begin(), columns.end());
  std::vector<std::string> key{"CONTRACTHEADERID", "CONTRACTLINEID"};
  key.insert(key.end(), key_rest.begin(), key_rest.end());
  // The false leaves the key unenforced by the database, and the empty identity means no column is
  // numbered by it.
  return {std::move(name), std::move(all), std::move(key), false, ""};
}

// Tables come in order: header, line, the five line children, then I18NTEXT. I18NTEXT's (LOCALEID,
// LABEL) key is enforced.
std::vector<TableDef> Tables() {
  return {
      ContractHeader(),
      ContractLine(),
      LineChild("CONTRACTPRICE", {Dbl("QUANTITY"), Dbl("PRICE")}, {"QUANTITY"}),
      LineChild("CONTRACTDISCOUNT", {Dbl("QUANTITY"), Dbl("DISCPERC"), Dbl("DISCAMOUNT")},
                {"QUANTITY"}),
      LineChild("CONTRACTDELSCHEDULE", {Date("DELIVERYDATE"), Dbl("QUANTITY")}, {"DELIVERYDATE"}),
      LineChild("CONTRACTUSERDATA",
                {Text("ATTRIBUTECODE"), Text("VALUE"), Text("UNITCODE"), Text("TEXTVALUE")},
                {"ATTRIBUTECODE"}),
      LineChild(
          "CONTRACTRESULT",
          {Text("PLANTCODE"), Int("RESULTTYPE"), Text("ORDERTYPE"), Text("ORDERSERIES"),
           Text("CONTRACTOFFICE"), Text("RESULTDOCNO"), Text("RESULTLINENO"), Text("PRICEBOOKCODE"),
           Text("DISCOUNTBOOKCODE"), Date("TIMESTAMP"), Dbl("CALLEDQUANTITY"), Dbl("CALLEDAMOUNT"),
           Dbl("INVOICEDQUANTITY"), Dbl("INVOICEDAMOUNT")},
          {"PLANTCODE", "RESULTTYPE"}),
      TableDef{"I18NTEXT",
               {Key("LOCALEID"), Column("LABEL", ColumnType::Text, true), Text("TEXT")},
               {"LOCALEID", "LABEL"},
               true,
               ""},
  };
}

// The header and line indexes lead with the partner or the status. Later versions add indexes that
// lead with the product, commodity, category or expiry.
std::vector<IndexDef> Indexes() {
  std::vector<IndexDef> indexes{
      {"IX_CONTRACTHEADER_PARTNER", "CONTRACTHEADER", {"BUSINESSPARTNERID", "HEADERSTATUS"}},
      {"IX_CONTRACTLINE_PRODUCT", "CONTRACTLINE", {"LINESTATUS", "PRODID"}},
      {"IX_CONTRACTLINE_COMMODITY", "CONTRACTLINE", {"LINESTATUS", "COMMCODE"}},
  };
  // Each line child gets an index on its two line keys, named from the table. For example,
  // CONTRACTPRICE gets IX_CONTRACTPRICE_LINE. Versions 9 and 14 drop the delivery schedule and
  // result ones in favour of unique indexes that begin with the same columns.
  for (const char* child : {"CONTRACTPRICE", "CONTRACTDISCOUNT", "CONTRACTDELSCHEDULE",
                            "CONTRACTUSERDATA", "CONTRACTRESULT"}) {
    indexes.push_back(
        {std::string("IX_") + child + "_LINE", child, {"CONTRACTHEADERID", "CONTRACTLINEID"}});
  }
  // The result holds three named indexes plus five child line indexes, eight in all.
  return indexes;
}

// PostgreSQL: case-insensitive text (citext), TALVO_DATE(text) as the
// date literal, and "timestamp +/- number" meaning whole (or fractional)
// days, as the components' SQL expects and as SQLite's serial dates do.  TALVO_DATE is declared
// immutable although a text-to- timestamp cast depends on DateStyle: its argument is always the ISO
// form SqlDate writes, which reads the same under every DateStyle.
std::vector<std::string> PostgresSupport() {
  // The statements run in list order, so citext exists before anything could use it. TALVO_DATE is
  // STRICT, so a null text gives a null timestamp without running the cast.
  std::vector<std::string> statements{
      "CREATE EXTENSION IF NOT EXISTS citext",
      "CREATE OR REPLACE FUNCTION TALVO_DATE(text) RETURNS timestamp LANGUAGE sql IMMUTABLE "
      "STRICT AS $$ SELECT $1::timestamp $$",
  };
  // For each of the four number types, the loop adds three functions and three operators, giving
  // 24 statements after the first two.
  for (const char* type : {"integer", "bigint", "numeric", "double precision"}) {
    // "double precision" contains a space, which cannot appear in the function name, so it becomes
    // "double", as in TALVO_TS_PLUS_double. The other type names are used as they stand, as in
    // TALVO_TS_MINUS_bigint.
    const std::string suffix = std::string(type) == "double precision" ? "double" : type;
    // Every number type is cast to double precision before it scales one day, so fractions
    // survive. For example, 1.5 adds 36 hours and 2 adds 48.
    const std::string days = "($2::double precision * interval '1 day')";
    const std::string plus = "TALVO_TS_PLUS_" + suffix;
    const std::string minus = "TALVO_TS_MINUS_" + suffix;
    const std::string number_plus = "TALVO_PLUS_TS_" + suffix;
    statements.push_back("CREATE OR REPLACE FUNCTION " + plus + "(timestamp, " + type +
                         ") RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT $1 + " +
                         days + " $$");
    statements.push_back("CREATE OR REPLACE FUNCTION " + minus + "(timestamp, " + type +
                         ") RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT $1 - " +
                         days + " $$");
    // This function serves "number + timestamp" by swapping the arguments, so addition works from
    // either side. No "number - timestamp" is defined.
    statements.push_back("CREATE OR REPLACE FUNCTION " + number_plus + "(" + type +
                         ", timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS "
                         "$$ SELECT $2 + ($1::double precision * interval '1 day') $$");
    // The operators bind + and - to the functions above. An expression such as a timestamp plus an
    // integer column then reads as a count of days.
    statements.push_back("CREATE OPERATOR + (LEFTARG = timestamp, RIGHTARG = " + std::string(type) +
                         ", FUNCTION = " + plus + ")");
    statements.push_back("CREATE OPERATOR - (LEFTARG = timestamp, RIGHTARG = " + std::string(type) +
                         ", FUNCTION = " + minus + ")");
    statements.push_back("CREATE OPERATOR + (LEFTARG = " + std::string(type) +
                         ", RIGHTARG = timestamp, FUNCTION = " + number_plus + ")");
  }
  return statements;
}

}  // namespace

// Version 1 is the only migration here that carries PostgreSQL-only statements besides its tables
// and indexes.
Migration ContractTablesMigration() {
  Migration migration;
  migration.version = 1;
  migration.description = "contract tables";
  migration.tables = Tables();
  migration.indexes = Indexes();
  migration.postgres_statements = PostgresSupport();
  return migration;
}

}  // namespace talvo::schema
