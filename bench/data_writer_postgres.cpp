// The PostgreSQL side of the generator: rows collected into multi-row
// INSERTs of a thousand rows, all in one transaction, then ANALYZE (as any
// bulk load is followed by, so that the planner knows the tables).
#include <libpq-fe.h>

#include <stdexcept>

#include "bench/data_writer.h"
#include "foundation/data_access/sql_literals.h"

namespace talvo::bench {
namespace {

// A table's INSERT is sent as soon as it holds this many rows, and Finish sends the rest; for
// example 2500 lines go out as two full statements during Line calls and one of 500 rows at
// Finish.
constexpr size_t kRowsPerInsert = 1000;

// The Value overloads turn each field into an SQL literal through the shared literal helpers.
std::string Value(int32_t value) {
  return db::SqlLong(value);
}
std::string Value(double value) {
  return db::SqlDouble(value);
}
std::string Value(const std::string& value) {
  return db::SqlString(value);
}
// An empty optional becomes NULL, so every column keeps its place in the row text.
template <class T>
std::string Value(const std::optional<T>& value) {
  return value ? Value(*value) : std::string("NULL");
}
// A date column gets the serial converted to a DateTime and written as a date literal; an absent
// expiry becomes NULL.
std::string Date(double serial) {
  return db::SqlDate(DateTime::FromSerial(serial));
}
std::string Date(const std::optional<double>& serial) {
  return serial ? Date(*serial) : std::string("NULL");
}

// One table's pending rows.
class Batch {
 public:
  // insert_ is the INSERT head with its column list, without VALUES.
  explicit Batch(std::string insert) : insert_(std::move(insert)) {}
  // Adds "(values)"; returns true when the batch is full.
  bool Add(const std::string& values) {
    // The first row of a batch opens the statement with the head and " VALUES ", and later rows
    // are joined by commas, so two adds give "INSERT ... VALUES (a),(b)".
    text_ += (count_ == 0 ? insert_ + " VALUES " : std::string(",")) + "(" + values + ")";
    // count_ rises before the compare, so the thousandth Add reports the batch full.
    return ++count_ >= kRowsPerInsert;
  }
  // The INSERT of the pending rows ("" when none), and a fresh start.
  std::string Take() {
    std::string text = std::move(text_);
    // A moved-from string is valid but unspecified, so clear() makes sure the next Add starts from
    // empty text.
    text_.clear();
    count_ = 0;
    return text;
  }

 private:
  std::string insert_;
  std::string text_;
  size_t count_ = 0;
};

class PostgresWriter final : public DataWriter {
 public:
  // The transaction opens as soon as the connection does, so every row up to Finish is written in
  // one transaction. A failed connection is released here before throwing, because the destructor
  // does not run when the constructor throws.
  explicit PostgresWriter(const std::string& conninfo)
      : connection_(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(connection_) != CONNECTION_OK) {
      const std::string message = PQerrorMessage(connection_);
      PQfinish(connection_);
      throw std::runtime_error(message);
    }
    Execute("BEGIN");
  }
  // Destroying the writer without Finish closes the session with its transaction still open, and
  // PostgreSQL rolls that transaction back.
  ~PostgresWriter() override { PQfinish(connection_); }

  void Header(const HeaderRow& row) override {
    // The title comes from the id ("Contract 7" for id 7), and all seven term codes come from the
    // one suffix: suffix "03" gives "PT03", "PM03", "DT03" and so on.
    const std::string s = row.term_suffix;
    Add(headers_, Value(row.id) + ", " + Value("Contract " + std::to_string(row.id)) + ", 25, " +
                      Value(row.partner) + ", " + Value(row.currency) + ", " + Value("PT" + s) +
                      ", " + Value("PM" + s) + ", " + Value("DT" + s) + ", " + Value("DM" + s) +
                      ", " + Value("PK" + s) + ", " + Value("WT" + s) + ", " + Value("PN" + s));
  }

  void Line(const LineRow& row) override {
    // Values follow the column order of the lines_ INSERT; the two booleans are written as 1 or 0.
    Add(lines_, Value(row.header) + ", " + Value(row.line) + ", 25, " + Value(row.product) + ", " +
                    Value(row.commodity) + ", " + Value(row.office) + ", " + Value(row.unit) +
                    ", " + Date(row.effective) + ", " + Date(row.expiry) + ", " +
                    Value(row.quantity) + ", " + Value(row.price) + ", " +
                    Value(row.discount_percentage) + ", " + Value(row.discount_amount) + ", " +
                    (row.price_tiers ? "1" : "0") + ", " + (row.discount_tiers ? "1" : "0") + ", " +
                    Value(row.breakup_type) + ", " + Value(row.eligibility) + ", " +
                    Value(row.called) + ", " + Value(row.invoiced) + ", " + Value(row.freight) +
                    ", " + Value(row.lead_time) + ", " + Value(row.tax) + ", " +
                    Value(row.lot_size));
  }

  void PriceTier(const TierRow& row) override {
    Add(prices_, Value(row.header) + ", " + Value(row.line) + ", " + Value(row.quantity) + ", " +
                     Value(row.value));
  }

  void DiscountTier(const TierRow& row) override {
    Add(discounts_, Value(row.header) + ", " + Value(row.line) + ", " + Value(row.quantity) + ", " +
                        Value(row.value) + ", " + Value(row.amount));
  }

  void Finish() override {
    // Pending rows are sent in the order headers, lines, prices, discounts. ANALYZE runs after
    // COMMIT, outside the transaction, so the statistics cover the committed rows.
    for (Batch* batch : {&headers_, &lines_, &prices_, &discounts_}) Flush(*batch);
    Execute("COMMIT");
    Execute("ANALYZE");
  }

 private:
  void Add(Batch& batch, const std::string& values) {
    // A full batch is sent at once, inside the open transaction.
    if (batch.Add(values)) Flush(batch);
  }
  void Flush(Batch& batch) {
    const std::string text = batch.Take();
    // An empty Take means nothing is pending, and no statement is sent.
    if (!text.empty()) Execute(text);
  }
  void Execute(const std::string& sql) {
    PGresult* result = PQexec(connection_, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    // The message is copied before PQclear frees the result. Statuses for a command and for a
    // result with rows both count as success.
    const std::string message = PQresultErrorMessage(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      throw std::runtime_error(message);
    }
  }

  PGconn* connection_;
  // Each column list must match the order of the values that the matching row method builds.
  Batch headers_{
      "INSERT INTO CONTRACTHEADER (CONTRACTHEADERID, TITLE, HEADERSTATUS, BUSINESSPARTNERID, "
      "CURRENCYCODE, PAYMENTTERMCODE, PAYMENTMETHODCODE, DELIVERYTERMCODE, DELIVERYMETHODCODE, "
      "PACKAGINGTERMCODE, WARRANTYTERMCODE, PENALTYTERMCODE)"};
  Batch lines_{
      "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINESTATUS, PRODID, "
      "COMMCODE, ADMINOFFICE, UNIT, EFFECTIVEDATE, EXPIRYDATE, QUANTITY, PRICE, DISCPERC, "
      "DISCAMOUNT, INCLPRICEBKP, INCLDISCBKP, BREAKUPTYPE, PRICEDISCELIGIBILITY, CALLEDQUANTITY, "
      "INVOICEDQUANTITY, FREIGHTCHG, LEADTIME, TAXPERCENT, LOTSIZE)"};
  Batch prices_{"INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE)"};
  Batch discounts_{
      "INSERT INTO CONTRACTDISCOUNT (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, DISCPERC, "
      "DISCAMOUNT)"};
};

}  // namespace

// Throws runtime_error carrying libpq's message when the connection fails.
std::unique_ptr<DataWriter> OpenPostgresWriter(const std::string& conninfo) {
  return std::make_unique<PostgresWriter>(conninfo);
}

}  // namespace talvo::bench
