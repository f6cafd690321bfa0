/*
 * Looks up and stores tracking periods in NORDEPERIOD, working on whole days. getPeriodIdForDate
 * finds the period that holds a day, and SetPeriod replaces a period by its identifier. Both
 * methods reach callers through the method table.
 */
#include "foundation/suite/period.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"

namespace talvo::suite {

// MIN picks the lowest identifier when periods overlap. When no period matches, MIN returns a
// single NULL row, which becomes 0.
int32_t Period::getPeriodIdForDate(DateTime date) {
  const std::string day = db::SqlDate(date.DateOnly());
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr row = connection->Open(
      "SELECT MIN(PERIODID) FROM NORDEPERIOD WHERE STARTDATE <= " + day + " AND ENDDATE >= " + day);
  const Variant period = row->IsEOF() ? Variant() : row->Field(0);
  CloseRecordset(row);
  CloseConnection(connection);
  return period.IsNull() || period.IsEmpty() ? 0 : period.ToLong();
}

void Period::SetPeriod(int32_t period_id, DateTime start_date, DateTime end_date) {
  // 0 is refused because getPeriodIdForDate uses it to mean "no period found".
  if (period_id == 0) {
    throw Failure(err::kInvalidProcedureCall, "NordeGeneralMTS.Period",
                  "Period 0 means \"no period\" and cannot be defined");
  }
  // Only the days are compared, so a period that starts and ends on the same day is allowed.
  if (end_date.DateOnly() < start_date.DateOnly()) {
    throw Failure(err::kInvalidProcedureCall, "NordeGeneralMTS.Period",
                  "A period cannot end before it starts");
  }
  db::ConnectionPtr connection = GetTalvoConnection();
  // Deleting before inserting turns a repeated identifier into a replacement rather than a second
  // row.
  connection->Execute("DELETE FROM NORDEPERIOD WHERE PERIODID = " + db::SqlLong(period_id));
  connection->Execute("INSERT INTO NORDEPERIOD (PERIODID, STARTDATE, ENDDATE) VALUES (" +
                      db::SqlLong(period_id) + ", " + db::SqlDate(start_date.DateOnly()) + ", " +
                      db::SqlDate(end_date.DateOnly()) + ")");
  CloseConnection(connection);
}

const MethodTable& Period::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Period>("getPeriodIdForDate", 1, {"date"}, [](Period& self, Arguments& a) {
      return Variant(self.getPeriodIdForDate(a[0].ToDate()));
    });
    t.Add<Period>("SetPeriod", 3, {"periodId", "startDate", "endDate"},
                  [](Period& self, Arguments& a) {
                    self.SetPeriod(a[0].ToLong(), a[1].ToDate(), a[2].ToDate());
                    return Variant();
                  });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
