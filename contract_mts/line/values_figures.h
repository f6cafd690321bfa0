// The called and invoiced figures of contract lines and headers as the
// activity writers hold and move them.
//
// Running totals move in the database: every change is one statement
// "SET X = COALESCE(X, 0) + n" inside the caller's transaction, never a
// value read, added to and written back, so that postings arriving at the
// same moment each add their own figures and none is lost.  A blank
// (NULL) figure means nothing was booked yet and counts as 0.
//
// The header is taken before the line, by every writer of the figures, so
// that two postings of one contract wait for each other instead of each
// holding what the other needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/data_access/connection.h"
#include "foundation/values/variant.h"

namespace talvo::contract_mts {

// The import of ERP activity refuses a contract that is not Active.
constexpr int32_t kActivityNeedsActiveContract = -2147218965;  // base + 2539
// The import asks for a plant the contract was never exported to.
constexpr int32_t kContractNotExportedToPlant = -2147218937;  // base + 2567
// An invoice for a line and application that reported no order: the plain
// number the procurement applications know.
constexpr int32_t kNoCalledValuesToInvoice = 123;

// A header's figures as they stood before the call, held until the
// transaction ends.
struct HeaderFigures {
  std::string buyer;  // empty when the contract has none
  double called_amount = 0;
  double invoiced_amount = 0;
  std::optional<double> max_amount;  // none: no limit stored
  bool value_control = false;        // NULL reads as "not enforced"
  Variant expiry;                    // Null when the header has none
  int32_t status = 0;
};

// A line's figures as they stood before the call, held likewise.
struct LineFigures {
  double called_quantity = 0;
  double called_amount = 0;
  double invoiced_quantity = 0;
  double invoiced_amount = 0;
  std::optional<double> max_quantity;
  std::optional<double> max_amount;
  bool value_control = false;
  Variant expiry;
};

// An ERP's figures of one line, replacing the stored ones.
struct ErpFigures {
  double called_quantity = 0;
  double called_amount = 0;
  double invoiced_quantity = 0;
  double invoiced_amount = 0;
};

// One column moved by an amount (negative amounts take away).
struct FigureMove {
  const char* column;
  double amount;
};

// Reads and holds the header; "Contract Header does not exist" when it
// does not.
HeaderFigures HoldHeaderFigures(db::Connection& connection, int32_t header_id);
// Reads and holds the line; "Contract Line does not exist" when it does
// not.  Take the header first.
LineFigures HoldLineFigures(db::Connection& connection, int32_t header_id, int32_t line_id);

// Adds one order to the procurement row of (header, line, application),
// creating the row with its time stamp when it is the application's first
// for the line.  One statement: two first orders at once make one row.
void AddProcurementOrder(db::Connection& connection, int32_t header_id, int32_t line_id,
                         const std::string& application, double quantity, double amount);

// Replaces the figures of the ERP row of (header, line, plant).
void ReplaceErpFigures(db::Connection& connection, int32_t header_id, int32_t line_id,
                       const std::string& plant, const ErpFigures& figures);
// The sums of the ERP rows of a line over every plant (NULL figures count
// as 0).
ErpFigures SumOfErpFigures(db::Connection& connection, int32_t header_id, int32_t line_id);
// Writes a line's totals: the figures given replace the stored ones.
void SetLineTotals(db::Connection& connection, int32_t header_id, int32_t line_id,
                   const ErpFigures& totals);

// Moves figures of the rows `where` (SQL text) of `table`; returns the
// number of rows moved.
int64_t MoveFigures(db::Connection& connection, const char* table, const std::string& where,
                    const std::vector<FigureMove>& moves);

// The WHERE texts of a header, a line and a procurement row.
std::string HeaderCondition(int32_t header_id);
std::string LineCondition(int32_t header_id, int32_t line_id);
std::string ProcurementCondition(int32_t header_id, int32_t line_id,
                                 const std::string& application);

// A posting's figure as the caller gives it: a number that is neither
// negative nor NaN nor infinite.  `what` names it in the failure.
double PostedFigure(double value, const char* what);
// The application identifier of a posting: not blank (it keys the row).
std::string PostingApplication(const std::string& application);

}  // namespace talvo::contract_mts
