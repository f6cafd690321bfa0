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

void AddLookupSelect(ITextAccumulator& sql, int32_t partner) {
  sql.Add("SELECT TOP 1 CONTRACTLINE.CONTRACTHEADERID,CONTRACTLINEID,PRICE,DISCAMOUNT,");
  sql.Add("DISCPERC,INCLPRICEBKP,INCLDISCBKP,BREAKUPTYPE,CURRENCYCODE,");
  sql.Add("PAYMENTTERMCODE,PAYMENTMETHODCODE,DELIVERYTERMCODE,");
  sql.Add("DELIVERYMETHODCODE,PACKAGINGTERMCODE,WARRANTYTERMCODE,");
  sql.Add("PENALTYTERMCODE, CALLEDQUANTITY,");
  sql.Add("INVOICEDQUANTITY,PRICEDISCELIGIBILITY,");
  sql.Add("FREIGHTCHG, LEADTIME, TAXPERCENT, LOTSIZE");
  sql.Add(" FROM CONTRACTLINE INNER JOIN CONTRACTHEADER");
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

// One SELECT per entry, each with the entry's own condition and numbered by
// its place in the range, so that the rows of an entry are exactly those of
// its own partner, unit, product or commodity and office; in the order of
// the entries, and within one entry lowest header first, then by
// precedence.  Every entry's SELECT is answered from the product and
// commodity indexes, so the work grows with the number of entries, not
// with the table.
void AddProductsQuery(ITextAccumulator& sql, const std::vector<ProductEntry>& entries, size_t begin,
                      size_t end, const std::string& office, DateTime date) {
  const std::string where =
      " FROM CONTRACTLINE INNER JOIN CONTRACTHEADER"
      " ON CONTRACTLINE.CONTRACTHEADERID = CONTRACTHEADER.CONTRACTHEADERID"
      " WHERE LINESTATUS = " +
      kActive + ValidOn(date) + " AND( ";
  auto select = [&](size_t number) {
    return "SELECT " + std::to_string(number) +
           " AS ENTRYINDEX, CONTRACTLINE.CONTRACTHEADERID AS CONTRACTHEADERID,CONTRACTLINEID,"
           "PRICE,DISCAMOUNT,DISCPERC,INCLPRICEBKP,INCLDISCBKP,BREAKUPTYPE,CURRENCYCODE,"
           "FREIGHTCHG, LEADTIME, TAXPERCENT, LOTSIZE, CALLEDQUANTITY, "
           "INVOICEDQUANTITY,PRICEDISCELIGIBILITY, PRODID, COMMCODE, ADMINOFFICE " +
           where;
  };
  // No entry: the empty condition, which the database refuses.
  if (begin == end) sql.Add(select(0) + ")");
  for (size_t i = begin; i < end; ++i) {
    const ProductEntry& entry = entries[i];
    // One blank after the partner number: "7AND" is no valid token.
    sql.Add((i == begin ? std::string() : std::string(" UNION ALL ")) + select(i - begin) +
            " (UNIT = " + db::SqlString(entry.unit) +
            " AND BUSINESSPARTNERID = " + db::SqlLong(entry.partner) + " " +
            ProductOrCommodity(entry.product, entry.commodity, office) + " ))");
  }
  sql.Add(" ORDER BY ENTRYINDEX, CONTRACTHEADERID, PRODID DESC, COMMCODE DESC, ADMINOFFICE DESC");
}

}  // namespace talvo::contract_query::price
