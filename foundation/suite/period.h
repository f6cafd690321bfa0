// NordeGeneralMTS.Period: the tendering product's tracking periods
// (NORDEPERIOD), defined by a site with
//
//   talvo call NordeGeneralMTS.Period SetPeriod 2026 '"2026-01-01"' '"2026-12-31"'
#pragma once

#include "foundation/components/component.h"
#include "foundation/values/date_time.h"

namespace talvo::suite {

class Period : public Component {
 public:
  const MethodTable& Methods() const override;

  // The period whose days (bounds inside, time of day ignored) hold the
  // date; 0 when none does.  Overlapping periods: the lowest identifier.
  int32_t getPeriodIdForDate(DateTime date);
  // Stores a period, replacing the one with the same identifier.
  void SetPeriod(int32_t period_id, DateTime start_date, DateTime end_date);
};

}  // namespace talvo::suite
