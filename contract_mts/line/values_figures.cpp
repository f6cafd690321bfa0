/*
 * Reads, locks and changes the called and invoiced figures of contract headers, lines and
 * CONTRACTRESULT rows by building SQL text. HoldHeaderFigures and HoldLineFigures open their one
 * row for update through HoldRow, reading a NULL figure as 0, a NULL limit as no limit and a NULL
 * flag as false. AddProcurementOrder and MoveFigures change totals in place with COALESCE sums.
 * ReplaceErpFigures overwrites one plant's ERP row, SumOfErpFigures adds up every plant's ERP
 * rows, and SetLineTotals writes given totals over the line's. The condition builders give every
 * statement the same WHERE text.
 */
#include "contract_mts/line/values_figures.h"

#include <cmath>

#include "contract_mts/line/line_errors.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/date_time.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

// A NULL figure reads as 0, matching the COALESCE(X, 0) the SQL statements use.
double Figure(const Variant& stored) {
  return stored.IsNull() ? 0.0 : stored.ToDouble();
}

// Unlike Figure, NULL stays apart from 0. A stored 0 is a limit that any positive total passes
// (PastLimit(5, 0) is true), while NULL is never passed.
std::optional<double> Limit(const Variant& stored) {
  if (stored.IsNull()) return std::nullopt;
  return stored.ToDouble();
}

bool Flag(const Variant& stored) {
  return !stored.IsNull() && stored.ToBool();
}

// Runs `query` holding its one row; `read` takes the row.  Fails with
// `number`/`text` when there is no row.
template <class Read>
auto HoldRow(db::Connection& connection, const std::string& query, int32_t number, const char* text,
             Read&& read) {
  // The row is opened for update, so it stays held by the caller's transaction after the recordset
  // is closed.
  db::RecordsetPtr row = db::OpenRowsForUpdate(connection, query);
  if (row->IsEOF()) {
    // The recordset is closed before Raise, so the failure does not leave it open.
    CloseRecordset(row);
    Raise(number, text);
  }
  // read runs while the row is open; the value it builds is returned after the close, so callers
  // never touch the recordset.
  auto figures = read(*row);
  CloseRecordset(row);
  return figures;
}

}  // namespace

std::string HeaderCondition(int32_t header_id) {
  return " WHERE CONTRACTHEADERID = " + db::SqlLong(header_id);
}

std::string LineCondition(int32_t header_id, int32_t line_id) {
  return HeaderCondition(header_id) + " AND CONTRACTLINEID = " + db::SqlLong(line_id);
}

std::string ProcurementCondition(int32_t header_id, int32_t line_id,
                                 const std::string& application) {
  // The application identifier is stored in PLANTCODE, the same column that keys the ERP rows by
  // plant; RESULTTYPE tells the two kinds of row apart.
  return LineCondition(header_id, line_id) + " AND PLANTCODE = " + db::SqlString(application) +
         " AND RESULTTYPE = " + db::SqlLong(EContractResultType::Procurement);
}

HeaderFigures HoldHeaderFigures(db::Connection& connection, int32_t header_id) {
  auto sql = NewTextAccumulator();
  sql->Add("SELECT BUYERID, CALLEDAMOUNT, INVOICEDAMOUNT, MAXAMOUNT, VALUECONTROL, EXPIRYDATE,");
  sql->Add(" HEADERSTATUS");
  sql->Add(" FROM CONTRACTHEADER" + HeaderCondition(header_id));
  return HoldRow(connection, sql->Value(), kLineHeaderDoesNotExist,
                 "Contract Header does not exist", [](db::Recordset& row) {
                   const Variant buyer = row.Field("BUYERID");
                   // The braces fill HeaderFigures in its declared member order, so reordering
                   // either the struct or this list changes which column lands where. A NULL
                   // BUYERID becomes the empty string that LimitAlerts treats as no buyer.
                   // HEADERSTATUS goes through Figure, so NULL reads as status 0.
                   return HeaderFigures{buyer.IsNull() ? std::string() : buyer.ToString(),
                                        Figure(row.Field("CALLEDAMOUNT")),
                                        Figure(row.Field("INVOICEDAMOUNT")),
                                        Limit(row.Field("MAXAMOUNT")),
                                        Flag(row.Field("VALUECONTROL")),
                                        row.Field("EXPIRYDATE"),
                                        static_cast<int32_t>(Figure(row.Field("HEADERSTATUS")))};
                 });
}

LineFigures HoldLineFigures(db::Connection& connection, int32_t header_id, int32_t line_id) {
  auto sql = NewTextAccumulator();
  sql->Add("SELECT CALLEDQUANTITY, CALLEDAMOUNT, INVOICEDQUANTITY, INVOICEDAMOUNT,");
  sql->Add(" MAXQUANTITY, MAXAMOUNT, VALUECONTROL, EXPIRYDATE");
  sql->Add(" FROM CONTRACTLINE" + LineCondition(header_id, line_id));
  return HoldRow(connection, sql->Value(), kContractLineDoesNotExist,
                 "Contract Line does not exist", [](db::Recordset& row) {
                   // Positional like the header's: the eight values follow LineFigures' member
                   // order.
                   return LineFigures{
                       Figure(row.Field("CALLEDQUANTITY")),   Figure(row.Field("CALLEDAMOUNT")),
                       Figure(row.Field("INVOICEDQUANTITY")), Figure(row.Field("INVOICEDAMOUNT")),
                       Limit(row.Field("MAXQUANTITY")),       Limit(row.Field("MAXAMOUNT")),
                       Flag(row.Field("VALUECONTROL")),       row.Field("EXPIRYDATE")};
                 });
}

void AddProcurementOrder(db::Connection& connection, int32_t header_id, int32_t line_id,
                         const std::string& application, double quantity, double amount) {
  auto sql = NewTextAccumulator();
  sql->Add("INSERT INTO CONTRACTRESULT (CONTRACTHEADERID, CONTRACTLINEID, PLANTCODE, RESULTTYPE,");
  sql->Add(" TIMESTAMP, CALLEDQUANTITY, CALLEDAMOUNT, ORDERSERIES) VALUES (");
  // ORDERSERIES is written as an empty string, and TIMESTAMP is set only when the row is inserted.
  // The update branch leaves it alone, so the row keeps the time of the application's first order.
  sql->Add(db::SqlLong(header_id) + ", " + db::SqlLong(line_id) + ", " +
           db::SqlString(application) + ", " + db::SqlLong(EContractResultType::Procurement) +
           ", " + db::SqlDate(Clock::Now()) + ", " + db::SqlDouble(quantity) + ", " +
           db::SqlDouble(amount) + ", '')");
  // The row's key is unique: a second order of the application adds to the
  // row the first one made, even when both arrive before either commits.
  sql->Add(" ON CONFLICT (CONTRACTHEADERID, CONTRACTLINEID, PLANTCODE, RESULTTYPE) DO UPDATE SET");
  // excluded is the row the INSERT would have made. A stored 5 plus an order of 2 gives 7; a
  // stored NULL plus 2 gives 2.
  sql->Add(
      " CALLEDQUANTITY = COALESCE(CONTRACTRESULT.CALLEDQUANTITY, 0) + "
      "excluded.CALLEDQUANTITY,");
  sql->Add(" CALLEDAMOUNT = COALESCE(CONTRACTRESULT.CALLEDAMOUNT, 0) + excluded.CALLEDAMOUNT");
  connection.Execute(sql->Value());
}

void ReplaceErpFigures(db::Connection& connection, int32_t header_id, int32_t line_id,
                       const std::string& plant, const ErpFigures& figures) {
  auto sql = NewTextAccumulator();
  // The figures are assigned, not added. When the plant has no ERP row for the line, the statement
  // changes nothing and no failure is raised.
  sql->Add("UPDATE CONTRACTRESULT SET CALLEDQUANTITY = " + db::SqlDouble(figures.called_quantity));
  sql->Add(", CALLEDAMOUNT = " + db::SqlDouble(figures.called_amount));
  sql->Add(", INVOICEDQUANTITY = " + db::SqlDouble(figures.invoiced_quantity));
  sql->Add(", INVOICEDAMOUNT = " + db::SqlDouble(figures.invoiced_amount));
  sql->Add(LineCondition(header_id, line_id) + " AND PLANTCODE = " + db::SqlString(plant) +
           " AND RESULTTYPE = " + db::SqlLong(EContractResultType::ERP));
  connection.Execute(sql->Value());
}

ErpFigures SumOfErpFigures(db::Connection& connection, int32_t header_id, int32_t line_id) {
  auto sql = NewTextAccumulator();
  // COALESCE inside SUM lets a NULL figure of one plant count as 0 instead of being skipped.
  sql->Add("SELECT SUM(COALESCE(CALLEDQUANTITY, 0)) AS CALLQUAN,");
  sql->Add(" SUM(COALESCE(CALLEDAMOUNT, 0)) AS CALLAMOUNT,");
  sql->Add(" SUM(COALESCE(INVOICEDQUANTITY, 0)) AS INVOICEQUANTITY,");
  sql->Add(" SUM(COALESCE(INVOICEDAMOUNT, 0)) AS INVOICEAMOUNT FROM CONTRACTRESULT");
  sql->Add(LineCondition(header_id, line_id) +
           " AND RESULTTYPE = " + db::SqlLong(EContractResultType::ERP));
  // An aggregate without GROUP BY always returns exactly one row, so the fields are read without
  // an end-of-rows check.
  db::RecordsetPtr sums = connection.Open(sql->Value());
  // A line without ERP rows sums to NULL: nothing booked, 0.
  ErpFigures figures{Figure(sums->Field("CALLQUAN")), Figure(sums->Field("CALLAMOUNT")),
                     Figure(sums->Field("INVOICEQUANTITY")), Figure(sums->Field("INVOICEAMOUNT"))};
  CloseRecordset(sums);
  return figures;
}

void SetLineTotals(db::Connection& connection, int32_t header_id, int32_t line_id,
                   const ErpFigures& totals) {
  auto sql = NewTextAccumulator();
  // There is no COALESCE here: the totals replace the stored values, so the earlier value does not
  // matter.
  sql->Add("UPDATE CONTRACTLINE SET CALLEDQUANTITY = " + db::SqlDouble(totals.called_quantity));
  sql->Add(", CALLEDAMOUNT = " + db::SqlDouble(totals.called_amount));
  sql->Add(", INVOICEDQUANTITY = " + db::SqlDouble(totals.invoiced_quantity));
  sql->Add(", INVOICEDAMOUNT = " + db::SqlDouble(totals.invoiced_amount));
  sql->Add(LineCondition(header_id, line_id));
  connection.Execute(sql->Value());
}

int64_t MoveFigures(db::Connection& connection, const char* table, const std::string& where,
                    const std::vector<FigureMove>& moves) {
  auto sql = NewTextAccumulator();
  sql->Add(std::string("UPDATE ") + table + " SET ");
  for (size_t i = 0; i < moves.size(); ++i) {
    const std::string column = moves[i].column;
    // Each column becomes COALESCE(column, 0) plus its amount, joined by commas. For example,
    // moves {CALLEDAMOUNT, -5} and {INVOICEDAMOUNT, 5} take 5 from called and put it on invoiced
    // in one statement.
    sql->Add((i > 0 ? ", " : "") + column + " = COALESCE(" + column + ", 0) + " +
             db::SqlDouble(moves[i].amount));
  }
  sql->Add(where);
  // The affected-row count is returned; UpdateInvoicedValues tests it for 0 to detect a missing
  // procurement row.
  return connection.Execute(sql->Value());
}

double PostedFigure(double value, const char* what) {
  // The isfinite test must come first: NaN < 0 is false, so the sign test alone would let NaN
  // through. A value of 0 is accepted.
  if (!std::isfinite(value) || value < 0) {
    Raise(err::kInvalidProcedureCall, std::string("Invalid procedure call or argument: the ") +
                                          what + " must be a number of 0 or more");
  }
  return value;
}

std::string PostingApplication(const std::string& application) {
  // Blankness is judged by IsBlankText; a non-blank identifier is returned unchanged, without
  // trimming.
  if (IsBlankText(application)) {
    Raise(err::kInvalidProcedureCall,
          "Invalid procedure call or argument: the application identifier is blank");
  }
  return application;
}

}  // namespace talvo::contract_mts
