// Creating and changing contract headers, and summing their line amounts.
#include <optional>

#include "contract_mts/header/contract.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

// A stored amount limit: nothing when the column is NULL (no limit).
std::optional<double> StoredLimit(const Variant& value) {
  if (value.IsBlank()) return std::nullopt;
  return value.ToDouble();
}

}  // namespace

int32_t Contract::CreateContractHeader(const DictionaryPtr& header_values) {
  return Guard("TalvoContractMTS.Contract.CreateContractHeader", Votes::Yes, [&] {
    Dictionary& values = *header_values;
    const DateTime today = Clock::Today();
    if (!values.Exists(Variant("ORIGIN"))) {
      values.Add(Variant("ORIGIN"), Variant(int32_t{EContractOrigin::Manual}));
    }
    values.SetItem(Variant("CREATIONDATE"), Variant(today));
    if (!values.Exists(Variant("EFFECTIVEDATE")))
      values.Add(Variant("EFFECTIVEDATE"), Variant(today));
    BlanksToNull(values);

    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr header = connection->Open("SELECT * FROM CONTRACTHEADER WHERE 0=1",
                                               db::CursorType::Static, db::LockType::Optimistic);
    header->AddNew();
    for (const auto& entry : values.entries()) {
      header->SetField(db::CheckedColumnName(entry.key), entry.value);
    }
    header->Update();
    int32_t header_id = header->Field("CONTRACTHEADERID").ToLong();
    VoteComplete();
    CloseRecordset(header);
    CloseConnection(connection);
    return header_id;
  });
}

void Contract::UpdateContractHeader(int32_t header_id, const DictionaryPtr& header_values) {
  Guard("TalvoContractMTS.Contract.UpdateContractHeader", Votes::Yes, [&] {
    Dictionary& values = *header_values;
    // Every key becomes a SET assignment: refuse anything but a column name
    // before the first statement runs.
    for (const auto& entry : values.entries()) db::CheckedColumnName(entry.key);

    const std::string of_header = "CONTRACTHEADERID = " + db::SqlLong(header_id);
    auto sql = NewTextAccumulator();
    sql->Add("SELECT CURRENCYCODE, MINAMOUNT, MAXAMOUNT FROM CONTRACTHEADER");
    sql->Add(" WHERE " + of_header);
    db::ConnectionPtr connection = GetTalvoConnection();
    // The limits written back are computed from the ones read here: hold
    // the header until this transaction ends, so that a concurrent change
    // of the limits or the currency is either seen or made to wait.
    db::LockRowsForUpdate(*connection, "CONTRACTHEADER", of_header);
    db::RecordsetPtr stored = connection->Open(sql->Value());
    if (stored->IsEOF()) Raise(kContractHeaderDoesNotExist, "Contract Header does not exist");
    Variant old_currency = stored->Field("CURRENCYCODE");
    std::optional<double> old_minimum = StoredLimit(stored->Field("MINAMOUNT"));
    std::optional<double> old_maximum = StoredLimit(stored->Field("MAXAMOUNT"));
    CloseRecordset(stored);

    BlanksToNull(values);
    Variant new_currency = values.Item(Variant("CURRENCYCODE"));
    // "eur" names the same currency as "EUR": no conversion (which would
    // round the limits to four decimals at a rate of 1).
    const bool currency_changed = values.Exists(Variant("CURRENCYCODE")) &&
                                  !new_currency.IsNull() && !old_currency.IsNull() &&
                                  !EqualsNoCase(new_currency.ToString(), old_currency.ToString());
    const bool has_limit = old_minimum.value_or(0) != 0 || old_maximum.value_or(0) != 0;
    if (currency_changed && has_limit) {
      // Only limits that are set are converted and written: a NULL limit
      // means "no limit" and must stay NULL, not become a limit of 0.
      ObjectPtr currency = GetComponent("MerexCommon.Currency");
      auto convert = [&](double amount) {
        return CallByName(currency, "ConvertAmount",
                          {old_currency, new_currency, Variant(Currency::FromDouble(amount)),
                           Variant(Clock::Today())})
            .ToDouble();
      };
      // Both set limits are converted even where the caller gives new
      // ones: a currency pair without a rate fails the change either way.
      if (old_minimum) old_minimum = convert(*old_minimum);
      if (old_maximum) old_maximum = convert(*old_maximum);
      if (old_minimum && !values.Exists(Variant("MINAMOUNT"))) {
        values.Add(Variant("MINAMOUNT"), Variant(*old_minimum));
      }
      if (old_maximum && !values.Exists(Variant("MAXAMOUNT"))) {
        values.Add(Variant("MAXAMOUNT"), Variant(*old_maximum));
      }
    }

    Dictionary key;
    key.Add(Variant("CONTRACTHEADERID"), Variant(header_id));
    UpdateTable("CONTRACTHEADER", values, key, connection);
    VoteComplete();
    CloseConnection(connection);
  });
}

double Contract::GetTotalLineAmount(int32_t header_id, db::ConnectionPtr connection) {
  return Guard("TalvoContractMTS.Contract.GetTotalLineAmount", [&] {
    auto sql = NewTextAccumulator();
    sql->Add("SELECT SUM(LINEAMOUNT) FROM CONTRACTLINE ");
    sql->Add(" WHERE CONTRACTHEADERID = " + db::SqlLong(header_id));
    const bool own_connection = connection == nullptr;
    if (own_connection) connection = GetTalvoConnection();
    db::RecordsetPtr sum = connection->Open(sql->Value());
    // A header without lines sums to NULL: its total is 0.
    double total = sum->IsEOF() || sum->Field(0).IsNull() ? 0.0 : sum->Field(0).ToDouble();
    CloseRecordset(sum);
    if (own_connection) CloseConnection(connection);
    return total;
  });
}

}  // namespace talvo::contract_mts
