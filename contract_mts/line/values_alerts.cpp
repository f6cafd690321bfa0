/*
 * Builds one alert record for a contract's buyer and hands it to TalvoGeneral.Alert inside a
 * dictionary keyed by the buyer. The component is fetched on the first Raise that gets past the
 * buyer check and is kept in alerts_ for every later Raise on the same object.
 */
#include "contract_mts/line/values_alerts.h"

#include "foundation/components/component_host.h"
#include "foundation/enums/enums.h"
#include "foundation/values/date_time.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {

LimitAlerts::LimitAlerts(int32_t header_id, std::string buyer)
    : header_id_(header_id), buyer_(std::move(buyer)) {}

void LimitAlerts::Raise(int32_t alert_type, const Variant& line_id, const Variant& expiry) {
  // A blank buyer returns before the alert component is even fetched, so a contract without a
  // buyer costs no component call.
  if (IsBlankText(buyer_)) return;
  if (!alerts_) alerts_ = GetComponent("TalvoGeneral.Alert");
  // No sender: the system itself tells the buyer.
  const Variant alert(SafeArray::FromList(
      {Variant(int32_t{ENotificationType::MAILANDWEBALERT}), Variant(alert_type),
       Variant(header_id_), line_id, Variant(Clock::Today()), expiry, Variant(""), Variant::Null(),
       Variant::Null(), Variant::Null(), Variant::Null()}));
  // RaiseAlerts takes a batch keyed by recipient; here the batch always holds just this one entry.
  auto batch = Dictionary::Create();
  batch->Add(Variant(buyer_), alert);
  CallByName(alerts_, "RaiseAlerts", {Variant(batch)});
}

}  // namespace talvo::contract_mts
