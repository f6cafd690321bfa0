// GetEffectivePrice: the price, discount and commercial terms of the one
// line that the partner's active contracts offer for a product.
#include <iterator>
#include <optional>
#include <vector>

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

struct ChosenLine {
  price::LineTerms terms;
  std::vector<Variant> term_values;  // in the order of kTermColumns
};

// The first row of the lookup, or nothing; the connection is released
// before the breakups are evaluated (the line component opens its own).
std::optional<ChosenLine> ReadChosenLine(const std::string& sql) {
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr rows = connection->Open(sql);
  std::optional<ChosenLine> chosen;
  if (!rows->IsEOF()) {
    chosen.emplace();
    chosen->terms = price::LineTerms::FromRow(*rows);
    for (const char* column : kTermColumns) chosen->term_values.push_back(rows->Field(column));
  }
  CloseRecordset(rows);
  CloseConnection(connection);
  return chosen;
}

}  // namespace

DictionaryPtr Contract::GetEffectivePrice(int32_t partner_id, int32_t product_id,
                                          const std::string& commodity_code,
                                          const std::string& admin_office, DateTime date,
                                          const std::string& unit, double quantity,
                                          const Variant& contract_header_id,
                                          const Variant& contract_line_id) {
  return Guard("TalvoContract.Contract.GetEffectivePrice", [&]() -> DictionaryPtr {
    auto sql = NewTextAccumulator();
    price::AddLookupSelect(*sql, partner_id);
    // Only both identifiers together name a line; one alone is ignored.
    if (!contract_header_id.IsMissing() && !contract_line_id.IsMissing()) {
      price::AddDirectConditions(*sql, contract_header_id.ToLong(), contract_line_id.ToLong());
    } else {
      price::AddSearchConditions(*sql, product_id, commodity_code, admin_office, date, unit);
    }
    std::optional<ChosenLine> chosen = ReadChosenLine(sql->Value());
    if (!chosen) return nullptr;

    price::BreakupEvaluator breakups;
    const price::PriceDiscount effective = breakups.Evaluate(chosen->terms, quantity);
    auto result = Dictionary::Create();
    result->Add(Variant("PRICE"), effective.price);
    result->Add(Variant("DISCOUNTPERCENTAGE"), effective.discount_percentage);
    result->Add(Variant("DISCOUNTAMOUNT"), effective.discount_amount);
    for (size_t i = 0; i < std::size(kTermColumns); ++i) {
      result->Add(Variant(kTermColumns[i]), chosen->term_values[i]);
    }
    return result;
  });
}

}  // namespace talvo::contract_query
