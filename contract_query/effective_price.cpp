// GetEffectivePrice: the price, discount and commercial terms of the one
// line that the partner's active contracts offer for a product.
#include <string>

#include "contract_query/contract.h"
#include "contract_query/effective_price.h"
#include "foundation/data_access/lib_data_access.h"

namespace talvo::contract_query {
namespace {

// The result's entries after the price and discount, under the names of
// the columns they come from, in the order callers read them.
constexpr const char* kTermColumns[] = {
    "CONTRACTHEADERID",  "CONTRACTLINEID",   "CURRENCYCODE",       "PAYMENTTERMCODE",
    "PAYMENTMETHODCODE", "DELIVERYTERMCODE", "DELIVERYMETHODCODE", "PACKAGINGTERMCODE",
    "WARRANTYTERMCODE",  "PENALTYTERMCODE",  "FREIGHTCHG",         "LEADTIME",
    "TAXPERCENT",        "LOTSIZE"};

DictionaryPtr EffectivePrice(const db::Recordset& row) {
  const price::PriceDiscount effective =
      price::ApplyTiers({row.Field("PRICE"), row.Field("DISCPERC"), row.Field("DISCAMOUNT")}, row);
  auto result = Dictionary::Create();
  result->Add(Variant("PRICE"), effective.price);
  result->Add(Variant("DISCOUNTPERCENTAGE"), effective.discount_percentage);
  result->Add(Variant("DISCOUNTAMOUNT"), effective.discount_amount);
  for (const char* column : kTermColumns) result->Add(Variant(column), row.Field(column));
  return result;
}

}  // namespace

DictionaryPtr Contract::GetEffectivePrice(int32_t partner_id, int32_t product_id,
                                          const std::string& commodity_code,
                                          const std::string& admin_office, DateTime date,
                                          const std::string& unit, double quantity,
                                          const Variant& contract_header_id,
                                          const Variant& contract_line_id) {
  return Guard("TalvoContract.Contract.GetEffectivePrice", [&]() -> DictionaryPtr {
    // The lookup, which picks one line, as a derived table joined with the
    // line's applicable tiers: one statement answers.
    auto sql = NewTextAccumulator();
    sql->Add("SELECT CHOSEN.*");
    price::AddTierColumns(*sql);
    sql->Add(" FROM (");
    price::AddLookupSelect(*sql, partner_id, quantity);
    // Only both identifiers together name a line; one alone is ignored.
    if (!contract_header_id.IsMissing() && !contract_line_id.IsMissing()) {
      price::AddDirectConditions(*sql, contract_header_id.ToLong(), contract_line_id.ToLong());
    } else {
      price::AddSearchConditions(*sql, product_id, commodity_code, admin_office, date, unit);
    }
    sql->Add(") CHOSEN");
    price::AddTierJoins(*sql);
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql->Value());
    DictionaryPtr result = rows->IsEOF() ? nullptr : EffectivePrice(*rows);
    CloseRecordset(rows);
    CloseConnection(connection);
    return result;
  });
}

}  // namespace talvo::contract_query
