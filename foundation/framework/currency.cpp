/*
 * Converts amounts between currencies with the rates in CURRENCYRATE, and stores new rates there,
 * both over the shared contract connection. Each entry point first normalises its codes with Code,
 * so that queries and stored rows use the same compact upper-case form. ConvertAmount asks
 * StoredRate for the direct pair and, when that is missing, for the reverse pair, whose inverse it
 * uses. Methods exposes both operations by name for dispatch through the component's table.
 */
#include "foundation/framework/currency.h"

#include <optional>

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo::framework {
namespace {

// Codes compare without case and without the blanks a form may leave in them.
std::string Code(const std::string& code) {
  // Only plain spaces are removed, wherever they are, so " us d" becomes "USD"; tabs and other
  // blanks stay.
  std::string compact;
  for (char c : code) {
    if (c != ' ') compact += c;
  }
  return UpperCase(compact);
}

// The rate of from -> to in force on `date`, if one is stored.
std::optional<double> StoredRate(const db::ConnectionPtr& connection, const std::string& from,
                                 const std::string& to, DateTime date) {
  // Sorting by VALIDFROM descending and keeping the first row picks the latest rate not after
  // `date`: with rows from the 1st and the 10th, a date of the 5th gets the rate from the 1st.
  db::RecordsetPtr rates = connection->Open(
      "SELECT TOP 1 RATE FROM CURRENCYRATE WHERE FROMCURRENCY = " + db::SqlString(from) +
      " AND TOCURRENCY = " + db::SqlString(to) + " AND VALIDFROM <= " + db::SqlDate(date) +
      " ORDER BY VALIDFROM DESC");
  std::optional<double> rate;
  if (!rates->IsEOF()) rate = rates->Field("RATE").ToDouble();
  CloseRecordset(rates);
  return rate;
}

}  // namespace

Currency CurrencyConverter::ConvertAmount(const std::string& from, const std::string& to,
                                          Currency amount, DateTime rate_date) {
  const std::string source = Code(from);
  const std::string target = Code(to);
  // Equal codes need no stored rate and return the amount unchanged, without opening a connection.
  if (source == target) return amount;
  db::ConnectionPtr connection = GetTalvoConnection();
  std::optional<double> rate = StoredRate(connection, source, target, rate_date);
  if (!rate) {
    std::optional<double> inverse = StoredRate(connection, target, source, rate_date);
    // Example: with only EUR->USD 1.25 stored, converting 100 USD to EUR uses 1/1.25 = 0.8 and
    // gives 80; a stored inverse of 0 is skipped rather than divided by.
    if (inverse && *inverse != 0) rate = 1.0 / *inverse;
  }
  // The connection is closed before a missing rate is reported, so the failure leaves it released.
  CloseConnection(connection);
  if (!rate) {
    throw Failure(kNoExchangeRate, "MerexCommon.Currency",
                  "No exchange rate from " + source + " to " + target + " on " +
                      rate_date.DateOnly().ToIso());
  }
  return Currency::FromDouble(amount.ToDouble() * *rate);
}

void CurrencyConverter::SetRate(const std::string& from, const std::string& to, DateTime valid_from,
                                double rate) {
  // The negated comparison also rejects NaN, which fails every comparison, along with zero and
  // negative rates.
  if (!(rate > 0)) {
    throw Failure(err::kInvalidProcedureCall, "MerexCommon.Currency",
                  "An exchange rate must be greater than 0");
  }
  db::ConnectionPtr connection = GetTalvoConnection();
  const std::string where = " WHERE FROMCURRENCY = " + db::SqlString(Code(from)) +
                            " AND TOCURRENCY = " + db::SqlString(Code(to)) +
                            " AND VALIDFROM = " + db::SqlDate(valid_from.DateOnly());
  // Deleting the row with the same pair and day first makes the insert a replacement; both
  // statements cut the date to its day part, so they address the same row.
  connection->Execute("DELETE FROM CURRENCYRATE" + where);
  connection->Execute(
      "INSERT INTO CURRENCYRATE (FROMCURRENCY, TOCURRENCY, VALIDFROM, RATE) VALUES (" +
      db::SqlString(Code(from)) + "," + db::SqlString(Code(to)) + "," +
      db::SqlDate(valid_from.DateOnly()) + "," + db::SqlDouble(rate) + ")");
  CloseConnection(connection);
}

const MethodTable& CurrencyConverter::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<CurrencyConverter>("ConvertAmount", 4, {"from", "to", "amount", "date"},
                             [](CurrencyConverter& self, Arguments& a) {
                               return Variant(self.ConvertAmount(a[0].ToString(), a[1].ToString(),
                                                                 a[2].ToCurrency(), a[3].ToDate()));
                             });
    t.Add<CurrencyConverter>("SetRate", 4, {"from", "to", "validFrom", "rate"},
                             [](CurrencyConverter& self, Arguments& a) {
                               self.SetRate(a[0].ToString(), a[1].ToString(), a[2].ToDate(),
                                            a[3].ToDouble());
                               return Variant();
                             });
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
