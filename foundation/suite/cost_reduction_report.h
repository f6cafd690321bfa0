// NordeResponse.ResponseProcessor: records the cost-reduction reports of
// approved contracts (NORDECOSTREDUCTION), one row per quotation, and reads
// them back:
//
//   talvo call NordeResponse.ResponseProcessor GetCostReductionReports 2026
#pragma once

#include "foundation/components/component.h"
#include "foundation/values/dictionary.h"

namespace talvo::suite {

class ResponseProcessor : public Component {
 public:
  const MethodTable& Methods() const override;

  // `report`: quotation number -> (category, currency, line data text).
  // Each entry becomes one recorded row of the period.
  void UpdateCRTForApprovedContracts(int32_t period_id, const DictionaryPtr& report);
  // The recorded reports, of one period or (blank) of all, in the order
  // recorded: an array of dictionaries (REPORTID, PERIODID, QUOTATIONNO,
  // CATEGORYID, CURRENCYCODE, LINEDATA, RECORDEDON), Empty when none.
  Variant GetCostReductionReports(const Variant& period_id);
};

}  // namespace talvo::suite
