// Orders and invoices reported in a currency of the caller's choice: the
// amount is converted to the contract's currency at today's rate through
// MerexCommon.Currency before it is booked; the quantity never is.
#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_errors.h"
#include "contract_mts/line/values_figures.h"
#include "foundation/components/component_host.h"
#include "foundation/values/date_time.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

// The contract's currency code as stored (empty when it has none).
std::string ContractCurrency(int32_t header_id) {
  ObjectPtr query = GetComponent("TalvoContract.Contract");
  const Variant details =
      CallByName(query, "GetContractHeaderDetails",
                 {Variant(header_id), Variant(SafeArray::FromList({Variant("CURRENCYCODE")}))});
  const DictionaryPtr header = details.IsObject() ? details.AsDictionary() : nullptr;
  if (!header || !header->Exists(Variant("CURRENCYCODE"))) {
    Raise(kLineHeaderDoesNotExist, "Contract Header does not exist");
  }
  const Variant code = header->Item(Variant("CURRENCYCODE"));
  return code.IsNull() ? std::string() : code.ToString();
}

// `amount` in `currency` as an amount in the contract's currency, through
// the four-decimal currency value the converter works in.  Codes that
// differ only in case are the same currency.
double InContractCurrency(int32_t header_id, double amount, const std::string& currency) {
  const std::string contract_currency = ContractCurrency(header_id);
  if (EqualsNoCase(contract_currency, currency)) return amount;
  ObjectPtr converter = GetComponent("MerexCommon.Currency");
  return CallByName(converter, "ConvertAmount",
                    {Variant(currency), Variant(contract_currency),
                     Variant(Currency::FromDouble(amount)), Variant(Clock::Today())})
      .ToDouble();
}

}  // namespace

void ContractLine::UpdateCalledValues21(int32_t header_id, int32_t line_id,
                                        const std::string& application, double quantity,
                                        double amount, const std::string& currency) {
  Guard("TalvoContractMTS.ContractLine.UpdateCalledValues21", Votes::Yes, [&] {
    // A negative or unreadable amount is refused before any rate is sought.
    PostedFigure(amount, "called amount");
    const double converted = InContractCurrency(header_id, amount, currency);
    UpdateCalledValues(header_id, line_id, application, quantity, converted);
    VoteComplete();
  });
}

void ContractLine::UpdateInvoicedValues21(int32_t header_id, int32_t line_id,
                                          const std::string& application, double quantity,
                                          double amount, const std::string& currency) {
  Guard("TalvoContractMTS.ContractLine.UpdateInvoicedValues21", Votes::Yes, [&] {
    PostedFigure(amount, "invoiced amount");
    const double converted = InContractCurrency(header_id, amount, currency);
    UpdateInvoicedValues(header_id, line_id, application, quantity, converted);
    VoteComplete();
  });
}

}  // namespace talvo::contract_mts
