// The SQLite side of the generator: one transaction, one prepared statement
// per table, dates as the serials the schema stores.
#include <stdexcept>

#include "bench/data_writer.h"
#include "bench/sqlite_client.h"

namespace talvo::bench {
namespace {

// Owns one prepared statement. A failure to prepare, bind or step throws runtime_error with the
// connection's latest message. Copying is deleted so that only one owner finalizes the statement.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int32_t value) { return Check(sqlite3_bind_int(stmt_, index, value)); }
  Statement& Bind(int index, double value) {
    return Check(sqlite3_bind_double(stmt_, index, value));
  }
  Statement& Bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the row's string may be destroyed before
    // Run.
    return Check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                   SQLITE_TRANSIENT));
  }
  template <class T>
  Statement& Bind(int index, const std::optional<T>& value) {
    // An empty optional binds SQL NULL.
    return value ? Bind(index, *value) : Check(sqlite3_bind_null(stmt_, index));
  }
  void Run() {
    // Any result other than SQLITE_DONE, a returned row included, throws. The reset keeps the
    // bindings, but every row method binds all of its parameters again before the next Run.
    if (sqlite3_step(stmt_) != SQLITE_DONE) Fail();
    sqlite3_reset(stmt_);
  }

 private:
  Statement& Check(int rc) {
    if (rc != SQLITE_OK) Fail();
    return *this;
  }
  [[noreturn]] void Fail() { throw std::runtime_error(sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteWriter final : public DataWriter {
 public:
  explicit SqliteWriter(const std::string& path) : db_(OpenSqliteClient(path)) {
    // BEGIN comes before the statements are prepared, so all rows up to Finish share one
    // transaction.
    Execute("BEGIN");
    // Numbered parameters let one bound value fill several columns: ?1 gives both the id and the
    // title, and ?4 gives all seven term codes, so a header needs four bindings.
    header_.emplace(db_,
                    "INSERT INTO CONTRACTHEADER (CONTRACTHEADERID, TITLE, HEADERSTATUS, "
                    "BUSINESSPARTNERID, CURRENCYCODE, PAYMENTTERMCODE, PAYMENTMETHODCODE, "
                    "DELIVERYTERMCODE, DELIVERYMETHODCODE, PACKAGINGTERMCODE, WARRANTYTERMCODE, "
                    "PENALTYTERMCODE) VALUES (?1, 'Contract ' || ?1, 25, ?2, ?3, 'PT' || ?4, "
                    "'PM' || ?4, 'DT' || ?4, 'DM' || ?4, 'PK' || ?4, 'WT' || ?4, 'PN' || ?4)");
    // LINESTATUS is a literal, so parameters 1 to 22 map in order to the LineRow fields as Line
    // binds them.
    line_.emplace(db_,
                  "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINESTATUS, "
                  "PRODID, COMMCODE, ADMINOFFICE, UNIT, EFFECTIVEDATE, EXPIRYDATE, QUANTITY, "
                  "PRICE, DISCPERC, DISCAMOUNT, INCLPRICEBKP, INCLDISCBKP, BREAKUPTYPE, "
                  "PRICEDISCELIGIBILITY, CALLEDQUANTITY, INVOICEDQUANTITY, FREIGHTCHG, "
                  "LEADTIME, TAXPERCENT, LOTSIZE) VALUES (?1, ?2, 25, ?3, ?4, ?5, ?6, ?7, ?8, "
                  "?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22)");
    price_.emplace(db_,
                   "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, "
                   "PRICE) VALUES (?1, ?2, ?3, ?4)");
    discount_.emplace(db_,
                      "INSERT INTO CONTRACTDISCOUNT (CONTRACTHEADERID, CONTRACTLINEID, "
                      "QUANTITY, DISCPERC, DISCAMOUNT) VALUES (?1, ?2, ?3, ?4, ?5)");
  }
  // The statements are finalized before the connection is closed. A transaction left open without
  // Finish is rolled back when SQLite closes the connection.
  ~SqliteWriter() override {
    header_.reset();
    line_.reset();
    price_.reset();
    discount_.reset();
    sqlite3_close_v2(db_);
  }

  void Header(const HeaderRow& row) override {
    // Bind returns the statement, so calls can be chained.
    header_->Bind(1, row.id).Bind(2, row.partner).Bind(3, row.currency).Bind(4, row.term_suffix);
    header_->Run();
  }

  void Line(const LineRow& row) override {
    Statement& s = *line_;
    s.Bind(1, row.header).Bind(2, row.line).Bind(3, row.product).Bind(4, row.commodity);
    // The effective and expiry dates (7 and 8) are bound as serial doubles, as the schema stores
    // them.
    s.Bind(5, row.office).Bind(6, row.unit).Bind(7, row.effective).Bind(8, row.expiry);
    s.Bind(9, row.quantity).Bind(10, row.price).Bind(11, row.discount_percentage);
    // Booleans are bound as 0 or 1 integers.
    s.Bind(12, row.discount_amount).Bind(13, int32_t{row.price_tiers});
    s.Bind(14, int32_t{row.discount_tiers}).Bind(15, row.breakup_type).Bind(16, row.eligibility);
    s.Bind(17, row.called).Bind(18, row.invoiced).Bind(19, row.freight).Bind(20, row.lead_time);
    s.Bind(21, row.tax).Bind(22, row.lot_size);
    s.Run();
  }

  void PriceTier(const TierRow& row) override {
    price_->Bind(1, row.header).Bind(2, row.line).Bind(3, row.quantity).Bind(4, row.value);
    price_->Run();
  }

  void DiscountTier(const TierRow& row) override {
    discount_->Bind(1, row.header).Bind(2, row.line).Bind(3, row.quantity).Bind(4, row.value);
    // An absent amount binds NULL.
    discount_->Bind(5, row.amount);
    discount_->Run();
  }

  // Commits the one transaction; the prepared statements stay alive until the writer is destroyed.
  void Finish() override { Execute("COMMIT"); }

 private:
  void Execute(const char* sql) {
    char* error = nullptr;
    // sqlite3_exec allocates its message, so it is copied and freed with sqlite3_free before
    // throwing, with "failed" used when no message is given.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "failed";
      sqlite3_free(error);
      throw std::runtime_error(message);
    }
  }

  sqlite3* db_;
  // Held in optionals so they can be built after BEGIN and destroyed before the connection closes.
  std::optional<Statement> header_, line_, price_, discount_;
};

}  // namespace

// Throws if the database cannot be opened, or if BEGIN or any prepare fails.
std::unique_ptr<DataWriter> OpenSqliteWriter(const std::string& path) {
  return std::make_unique<SqliteWriter>(path);
}

}  // namespace talvo::bench
