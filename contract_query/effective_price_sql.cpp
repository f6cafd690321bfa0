// The SQL of the effective price lookup.  Every value is rendered as a
// literal; the fragments are the lookup's fixed texts.
#include "contract_query/effective_price.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"

namespace talvo::contract_query::price {
namespace {

const std::string kActive = std::to_string(EContractLineStatus::Active);

// The validity window: lines that started on or before the date and have not
// expired before it (an expiry on the date itself still counts).
std::string ValidOn(DateTime date) {
  return " AND CONTRACTLINE.EFFECTIVEDATE <=" + db::SqlDate(date) +
         " AND (CONTRACTLINE.EXPIRYDATE IS NULL OR" +
         " CONTRACTLINE.EXPIRYDATE >=" + db::SqlDate(date) + ")";
}

// A product line of the product, or a commodity line of the commodity; in
// both cases for every office or for the asked one.
std::string ProductOrCommodity(int32_t product, const std::string& commodity,
                               const std::string& office) {
  const std::string office_condition =
      " AND (ADMINOFFICE IS NULL OR ADMINOFFICE = " + db::SqlString(office) + ")";
  return "AND (( PRODID = " + db::SqlLong(product) + office_condition +
         ") OR (COMMCODE = " + db::SqlString(commodity) + " AND PRODID IS NULL " +
         office_condition + "))";
}

}  // namespace

void AddLookupSelect(ITextAccumulator& sql, int32_t partner, double asked_quantity) {
  sql.Add("SELECT TOP 1 CONTRACTLINE.CONTRACTHEADERID,CONTRACTLINEID,PRICE,DISCAMOUNT,");
  sql.Add("DISCPERC,INCLPRICEBKP,INCLDISCBKP,BREAKUPTYPE,CURRENCYCODE,");
  sql.Add("PAYMENTTERMCODE,PAYMENTMETHODCODE,DELIVERYTERMCODE,");
  sql.Add("DELIVERYMETHODCODE,PACKAGINGTERMCODE,WARRANTYTERMCODE,");
  sql.Add("PENALTYTERMCODE, CALLEDQUANTITY,");
  sql.Add("INVOICEDQUANTITY,PRICEDISCELIGIBILITY,");
  sql.Add("FREIGHTCHG, LEADTIME, TAXPERCENT, LOTSIZE, ");
  sql.Add(PricingQuantity("CONTRACTLINE", asked_quantity));
  sql.Add(" AS PRICINGQUANTITY FROM CONTRACTLINE INNER JOIN CONTRACTHEADER");
  sql.Add(" ON CONTRACTLINE.CONTRACTHEADERID = CONTRACTHEADER.CONTRACTHEADERID");
  sql.Add(" WHERE BUSINESSPARTNERID = ");
  sql.Add(db::SqlLong(partner));
}

void AddDirectConditions(ITextAccumulator& sql, int32_t header_id, int32_t line_id) {
  sql.Add(" AND CONTRACTHEADER.CONTRACTHEADERID = ");
  sql.Add(db::SqlLong(header_id));
  sql.Add(" AND CONTRACTLINE.CONTRACTLINEID = ");
  sql.Add(db::SqlLong(line_id));
  sql.Add(" AND LINESTATUS=");
  sql.Add(kActive);
}

// Most specific first: a product line before a commodity line (PRODID NULL
// sorts last), an office's own line before the all-office line.
void AddSearchConditions(ITextAccumulator& sql, int32_t product, const std::string& commodity,
                         const std::string& office, DateTime date, const std::string& unit) {
  sql.Add(" AND LINESTATUS=");
  sql.Add(kActive);
  sql.Add(" AND UNIT = ");
  sql.Add(db::SqlString(unit));
  sql.Add(ValidOn(date));
  sql.Add(ProductOrCommodity(product, commodity, office));
  sql.Add(" ORDER BY PRODID DESC, COMMCODE DESC, ADMINOFFICE DESC");
}

namespace {

// The requested entries as the rows of a derived table ASKED (column1 ..
// column4: the entry's place in the range, partner, product or commodity,
// unit).  Every value is a literal of a VALUES row, which the data access
// layer sends as a parameter, so that every chunk of the same size shares
// one prepared statement.  The texts are cast to the case-insensitive text
// type of the code columns: on PostgreSQL a plain text value would turn the
// comparison with a CITEXT column into a case-sensitive one (and lose its
// index); on SQLite the cast keeps text as text and the column's NOCASE
// collation applies, the column standing on the left.
std::string AskedRows(const std::vector<ProductEntry>& entries, size_t begin, size_t end,
                      bool products) {
  std::string rows = "(VALUES ";
  for (size_t i = begin; i < end; ++i) {
    const ProductEntry& entry = entries[i];
    if (i != begin) rows += ", ";
    rows += "(" + std::to_string(i - begin) + ", " + db::SqlLong(entry.partner) + ", " +
            (products ? db::SqlLong(entry.product)
                      : "CAST(" + db::SqlString(entry.commodity) + " AS CITEXT)") +
            ", CAST(" + db::SqlString(entry.unit) + " AS CITEXT))";
  }
  return rows + ") ASKED";
}

// The candidates of the entries' products (products) or of their
// commodities among the lines without a product.  CROSS JOIN fixes the
// order on SQLite: each asked row looks its lines up through the product or
// commodity index, then their headers by key, so the work grows with the
// number of entries, not with the table.
std::string CandidatesOf(const std::vector<ProductEntry>& entries, size_t begin, size_t end,
                         const std::string& office, DateTime date, bool products) {
  return "SELECT ASKED.column1 AS ENTRYINDEX,"
         " CONTRACTLINE.CONTRACTHEADERID AS CONTRACTHEADERID,CONTRACTLINEID,"
         "PRICE,DISCAMOUNT,DISCPERC,INCLPRICEBKP,INCLDISCBKP,BREAKUPTYPE,CURRENCYCODE,"
         "FREIGHTCHG, LEADTIME, TAXPERCENT, LOTSIZE, CALLEDQUANTITY, "
         "INVOICEDQUANTITY,PRICEDISCELIGIBILITY, PRODID, COMMCODE, ADMINOFFICE FROM " +
         AskedRows(entries, begin, end, products) +
         " CROSS JOIN CONTRACTLINE CROSS JOIN CONTRACTHEADER WHERE " +
         (products ? std::string("CONTRACTLINE.PRODID = ASKED.column3")
                   : std::string("CONTRACTLINE.COMMCODE = ASKED.column3 AND PRODID IS NULL")) +
         " AND LINESTATUS = " + kActive + " AND CONTRACTLINE.UNIT = ASKED.column4" +
         " AND CONTRACTLINE.CONTRACTHEADERID = CONTRACTHEADER.CONTRACTHEADERID" +
         " AND BUSINESSPARTNERID = ASKED.column2" +
         " AND (ADMINOFFICE IS NULL OR ADMINOFFICE = " + db::SqlString(office) + ")" +
         ValidOn(date);
}

}  // namespace

// The product lines and the commodity lines of every entry of the range,
// numbered by the entry's place in the range, so that the rows of an entry
// are exactly those of its own partner, unit, product or commodity and
// office; in the order of the entries, and within one entry lowest header
// first, then by precedence.
void AddProductsQuery(ITextAccumulator& sql, const std::vector<ProductEntry>& entries, size_t begin,
                      size_t end, const std::string& office, DateTime date) {
  sql.Add(CandidatesOf(entries, begin, end, office, date, true));
  sql.Add(" UNION ALL ");
  sql.Add(CandidatesOf(entries, begin, end, office, date, false));
  sql.Add(" ORDER BY ENTRYINDEX, CONTRACTHEADERID, PRODID DESC, COMMCODE DESC, ADMINOFFICE DESC");
}

}  // namespace talvo::contract_query::price
