// The questions pages ask before they record activity or accept delivery
// schedules: IsQtyAmountWithinRange, IsDelSchedulesWithinLineDelDates and
// IsDelScheduleQtywithinLimits.
#include <optional>

#include "contract_query/contract.h"
#include "contract_query/row_values.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::contract_query {
namespace {

Variant Names(std::initializer_list<const char*> names) {
  VariantList list;
  for (const char* name : names) list.push_back(Variant(name));
  return Variant(SafeArray::FromList(std::move(list)));
}

// A running figure: blank (nothing booked yet) counts as 0.
double Figure(const Dictionary& row, const char* column) {
  const Variant value = row.Item(Variant(column));
  return value.IsBlank() ? 0.0 : value.ToDouble();
}

// A limit: a blank one imposes nothing.
std::optional<double> Limit(const Dictionary& row, const char* column) {
  const Variant value = row.Item(Variant(column));
  if (value.IsBlank()) return std::nullopt;
  return value.ToDouble();
}

bool Within(double total, std::optional<double> minimum, std::optional<double> maximum) {
  return !(minimum && total < *minimum) && !(maximum && total > *maximum);
}

// The VALUECONTROL flag of a row read by GetContract...Details, which is
// empty when the row does not exist: then there is no flag to read.
bool ValueControl(const Dictionary& row, const std::string& what) {
  if (!row.Exists(Variant("VALUECONTROL"))) {
    Raise(err::kTypeMismatch, "Type mismatch: " + what + " does not exist");
  }
  return row.Item(Variant("VALUECONTROL")).ToBool();
}

}  // namespace

bool Contract::IsQtyAmountWithinRange(int32_t header_id, int32_t line_id, double quantity_to_add,
                                      double amount_to_add, const std::string& currency) {
  return Guard("TalvoContract.Contract.IsQtyAmountWithinRange", [&] {
    const DictionaryPtr header =
        GetContractHeaderDetails(header_id, Names({"VALUECONTROL", "CALLEDAMOUNT", "INVOICEDAMOUNT",
                                                   "CURRENCYCODE", "MAXAMOUNT", "MINAMOUNT"}));
    const DictionaryPtr line = GetContractLineDetails(
        header_id, line_id,
        Names({"VALUECONTROL", "CALLEDQUANTITY", "CALLEDAMOUNT", "INVOICEDQUANTITY",
               "INVOICEDAMOUNT", "MAXQUANTITY", "MINQUANTITY", "MAXAMOUNT", "MINAMOUNT"}));
    const bool line_controlled =
        ValueControl(*line, "contract line " + std::to_string(line_id) + " of contract " +
                                std::to_string(header_id));
    const bool header_controlled = ValueControl(*header, "contract " + std::to_string(header_id));

    // Only the amount to add is converted, into the contract's currency at
    // today's rate; the stored figures are in that currency already.
    double amount = amount_to_add;
    const Variant contract_currency = header->Item(Variant("CURRENCYCODE"));
    if (!EqualsNoCase(currency, contract_currency.ToString())) {
      ObjectPtr converter = GetComponent("MerexCommon.Currency");
      amount = CallByName(converter, "ConvertAmount",
                          {Variant(currency), contract_currency,
                           Variant(Currency::FromDouble(amount_to_add)), Variant(Clock::Today())})
                   .ToDouble();
    }

    // Every check runs; totals equal to a limit are within it.
    bool within = true;
    if (line_controlled) {
      const double quantity =
          Figure(*line, "CALLEDQUANTITY") + Figure(*line, "INVOICEDQUANTITY") + quantity_to_add;
      within &= Within(quantity, Limit(*line, "MINQUANTITY"), Limit(*line, "MAXQUANTITY"));
      const double line_amount =
          Figure(*line, "CALLEDAMOUNT") + Figure(*line, "INVOICEDAMOUNT") + amount;
      within &= Within(line_amount, Limit(*line, "MINAMOUNT"), Limit(*line, "MAXAMOUNT"));
    }
    if (header_controlled) {
      // The header has amount limits only.
      const double header_amount =
          Figure(*header, "CALLEDAMOUNT") + Figure(*header, "INVOICEDAMOUNT") + amount;
      within &= Within(header_amount, Limit(*header, "MINAMOUNT"), Limit(*header, "MAXAMOUNT"));
    }
    return within;
  });
}

bool Contract::IsDelSchedulesWithinLineDelDates(int32_t header_id, int32_t line_id,
                                                DateTime begin_date, const Variant& end_date) {
  return Guard("TalvoContract.Contract.IsDelSchedulesWithinLineDelDates", [&] {
    auto sql = NewTextAccumulator();
    sql->Add("SELECT DELIVERYDATE FROM CONTRACTDELSCHEDULE WHERE CONTRACTHEADERID=");
    sql->Add(db::SqlLong(header_id));
    sql->Add(" AND CONTRACTLINEID=");
    sql->Add(db::SqlLong(line_id));
    // The dates compare with their time of day: a schedule at 10:00 on the
    // end date lies after that date (midnight) and counts as outside, as
    // the pages expect.
    if (end_date.IsMissing()) {
      sql->Add(" AND DELIVERYDATE < " + db::SqlDate(begin_date));
    } else {
      sql->Add(" AND (DELIVERYDATE < " + db::SqlDate(begin_date));
      sql->Add(" OR DELIVERYDATE > " + db::SqlDate(end_date.ToDate()) + ")");
    }
    return ReadQuery(sql->Value(), [](db::Recordset& rows) { return rows.IsEOF(); });
  });
}

bool Contract::IsDelScheduleQtywithinLimits(int32_t header_id, int32_t line_id) {
  return Guard("TalvoContract.Contract.IsDelScheduleQtywithinLimits", [&] {
    auto sql = NewTextAccumulator();
    sql->Add(
        "SELECT SUM(QUANTITY) AS TOTALQUANTITY FROM CONTRACTDELSCHEDULE WHERE CONTRACTHEADERID=");
    sql->Add(db::SqlLong(header_id));
    sql->Add(" AND CONTRACTLINEID=");
    sql->Add(db::SqlLong(line_id));
    const Variant total = ReadQuery(sql->Value(), [](db::Recordset& rows) {
      return rows.IsEOF() ? Variant::Null() : rows.Field("TOTALQUANTITY");
    });
    // A line without schedules sums to NULL, which exceeds nothing; a line
    // without a quantity has no limit to exceed.
    if (total.IsNull()) return true;
    const DictionaryPtr line = GetContractLineDetails(header_id, line_id, Names({"QUANTITY"}));
    const std::optional<double> quantity = Limit(*line, "QUANTITY");
    return !(quantity && total.ToDouble() > *quantity);
  });
}

}  // namespace talvo::contract_query
