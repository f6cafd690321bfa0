// The SQL text of the contract search.
//
// Every criterion enters the text as a literal of the kind its range
// needs: texts through SqlText, identifiers and statuses as 32-bit integers
// through SqlLong, dates through SqlDate.  A value that does not convert
// fails the search.  Text columns compare without regard to case on both
// engines (schema), so the offices, buyers and commodity codes of a range
// match whatever case the page sends.
#include "contract_query/search_criteria.h"

#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/text.h"

namespace talvo::contract_query::search {
namespace {

// Criteria keys are matched in any case, as column keys are.
class Criteria {
 public:
  explicit Criteria(const Dictionary& values) : values_(values) {}
  bool Has(const char* key) const { return HasColumn(values_, key); }
  // A missing key reads as Empty.
  Variant Get(const char* key) const {
    return Has(key) ? values_.Item(ColumnKey(values_, key)) : Variant();
  }
  // Blank text; NULL fails, as its text form does not exist.
  bool BlankText(const char* key) const { return IsBlankText(Get(key).ToString()); }
  // Blank in any form, NULL included (the dates).
  bool Blank(const char* key) const { return Get(key).IsBlank(); }
  int32_t Long(const char* key) const {
    const Variant value = Get(key);
    return value.IsEmpty() ? 0 : value.ToLong();
  }
  std::string Text(const char* key) const { return db::SqlText(Get(key).ToString()); }
  std::string Number(const char* key) const { return db::SqlLong(Long(key)); }
  std::string Date(const char* key) const { return db::SqlDate(Get(key).ToDate()); }

 private:
  const Dictionary& values_;
};

// The fragments are appended one after the other as they stand, so a
// range's closing parenthesis is followed directly by the next "AND".
std::string RangeConditions(const Criteria& c) {
  std::string where;
  if (!c.BlankText("TOCONTOFF")) {
    where += "AND (A.CONTRACTOFFICE BETWEEN " + c.Text("FROMCONTOFF") + " AND " +
             c.Text("TOCONTOFF") + ")";
  }
  if (c.Has("FROMADMINOFF") && c.Has("TOADMINOFF") && !c.BlankText("TOADMINOFF")) {
    where += "AND (B.ADMINOFFICE BETWEEN " + c.Text("FROMADMINOFF") + " AND " +
             c.Text("TOADMINOFF") + ")";
  }
  if (!c.BlankText("TOBUYER")) {
    where += "AND (A.BUYERID BETWEEN " + c.Text("FROMBUYER") + " AND " + c.Text("TOBUYER") + ")";
  }
  if (c.Long("TOBPID") != 0) {
    where += "AND (A.BUSINESSPARTNERID BETWEEN " + c.Number("FROMBPID") + " AND " +
             c.Number("TOBPID") + ")";
  }
  if (c.Has("FROMCOMMCODE") && c.Has("TOCOMMCODE") && !c.BlankText("TOCOMMCODE")) {
    where +=
        "AND (B.COMMCODE BETWEEN " + c.Text("FROMCOMMCODE") + " AND " + c.Text("TOCOMMCODE") + ")";
  }
  if (c.Has("FROMCATGID") && c.Has("TOCATGID") && c.Long("TOCATGID") != 0) {
    where += "AND (A.CATEGORYID BETWEEN " + c.Number("FROMCATGID") + " AND " +
             c.Number("TOCATGID") + ")";
  }
  if (c.Long("TOPRODID") > 0) {
    where +=
        "AND (B.PRODID BETWEEN " + c.Number("FROMPRODID") + " AND " + c.Number("TOPRODID") + ")";
  }
  // Effective dates only as a closed range: the page sends both or none.
  if (!c.Blank("FROMEFFDT") && !c.Blank("TOEFFDT")) {
    where +=
        "AND (B.EFFECTIVEDATE BETWEEN " + c.Date("FROMEFFDT") + " AND " + c.Date("TOEFFDT") + ")";
  }
  if (!c.Blank("FROMEXPDT")) {
    if (c.Blank("TOEXPDT")) {
      // "Expiring after" a date: an open-ended line never expires, so it
      // expires after any date and is listed.
      where += " AND ((B.EXPIRYDATE > " + c.Date("FROMEXPDT") + ") OR (B.EXPIRYDATE IS NULL))";
    } else {
      where +=
          "AND (B.EXPIRYDATE BETWEEN " + c.Date("FROMEXPDT") + " AND " + c.Date("TOEXPDT") + ")";
    }
  }
  if (c.Long("TOSTATUS") != 0) {
    where += "AND (B.LINESTATUS BETWEEN " + c.Number("FROMSTATUS") + " AND " +
             c.Number("TOSTATUS") + ")";
  }
  return where;
}

}  // namespace

std::string BuildSearchSql(const Dictionary& criteria) {
  const Criteria c(criteria);
  auto sql = NewTextAccumulator();
  sql->Add("SELECT A.BUSINESSPARTNERID, A.BUYERID, A.HEADERSTATUS, ");
  sql->Add("A.AUTHORISEALLBUYERS, B.CONTRACTHEADERID, ");
  sql->Add("B.CONTRACTLINEID, B.COMMCODE, B.PRODID, B.PRODPARTNO, ");
  sql->Add("B.EFFECTIVEDATE, B.EXPIRYDATE, B.LINESTATUS ");
  sql->Add("FROM CONTRACTHEADER A, CONTRACTLINE B ");
  sql->Add("WHERE B.CONTRACTHEADERID = A.CONTRACTHEADERID ");
  const std::string ranges = RangeConditions(c);
  if (ranges.empty()) {
    // A search without any criterion lists nothing rather than every
    // contract of the database.
    sql->Add(" AND 0=1");
    return sql->Value();
  }
  sql->Add(ranges);
  // A user sees the contracts they are the buyer of, and the active
  // contracts open to all buyers.
  sql->Add(" AND (A.BUYERID = " + c.Text("CURRENTUSER") + " OR (A.AUTHORISEALLBUYERS = 1 AND ");
  sql->Add(" A.HEADERSTATUS = " + std::to_string(EContractHeaderStatus::Active) + "))");
  sql->Add(" ORDER BY A.BUSINESSPARTNERID,A.BUYERID,A.HEADERSTATUS, ");
  sql->Add("B.CONTRACTHEADERID,B.CONTRACTLINEID, B.COMMCODE, B.PRODID, ");
  sql->Add("B.EFFECTIVEDATE, B.EXPIRYDATE, B.LINESTATUS ");
  return sql->Value();
}

}  // namespace talvo::contract_query::search
