// NordeExchange.Out: the tendering product's exchange with the customer's
// ERP.  ProcessRequest delivers a contract export (Publish) or an activity
// request (Fetch) as JSON: over HTTP(S) to the endpoint the site file names
// (exchange_settings.h), or to the built-in ERP in the contract database
// when it names none (erp_store.h).  The wire format is in
// exchange_wire.h and the README.
//
// The built-in ERP is loaded and read through the same component:
//
//   talvo call NordeExchange.Out RecordActivity '"EX0000001"' 10 40 400 10 100
//   talvo call NordeExchange.Out GetErpDocument '"EX0000001"'
#pragma once

#include "foundation/components/component.h"
#include "foundation/values/dictionary.h"

namespace talvo::suite {

class ExchangeOut : public Component {
 public:
  const MethodTable& Methods() const override;

  // `action` 2 Publish (request: BISID, HEADERFIELD, LINEFIELD, PRICEBOOK,
  // DISCOUNT) or 1 Fetch (request: BISID, CONTRACT, CONTRACTPONO, BUYERID);
  // `document_type` 12 (CONTRACT_OUT).  The answer's "ERP" entry holds the
  // ERP's table; without it the ERP took nothing, and `errors` (made a
  // dictionary when it is none) says why.  Fails with kExchangeFailed when
  // the ERP cannot be reached, is too slow or answers garbage.
  DictionaryPtr ProcessRequest(int32_t action, int32_t document_type, Variant& request,
                               Variant& errors);
  // The built-in ERP's figures of an item, replacing the ones recorded.
  void RecordActivity(const std::string& document_no, int32_t item_no,
                      const Variant& called_quantity, const Variant& called_amount,
                      const Variant& invoiced_quantity, const Variant& invoiced_amount);
  // What the built-in ERP took under a document number.
  DictionaryPtr GetErpDocument(const std::string& document_no);
};

}  // namespace talvo::suite
