/*
 * Writes and reads the rows of table NORDECOSTREDUCTION for a script-callable component.
 * UpdateCRTForApprovedContracts turns each dictionary entry into one INSERT, built as SQL text,
 * and stamps every row with one recorded-on date taken before the loop. GetCostReductionReports
 * selects the rows back, of one period or of all, into an array of dictionaries. Methods maps the
 * two script names to these methods. Each method opens its own connection and closes it when it is
 * done.
 */
#include "foundation/suite/cost_reduction_report.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/date_time.h"
#include "foundation/values/safe_array.h"

namespace talvo::suite {
namespace {

// Source reported with each failure raised in this file.
constexpr const char* kSource = "NordeResponse.ResponseProcessor";

// Offsets count from the array's lower bound, so an array starting at 1 still yields category,
// currency and line data for offsets 0, 1 and 2. An array shorter than three elements fails,
// whichever offset is asked for.
const Variant& Element(const SafeArray& item, int32_t offset) {
  if (item.Length() < 3) {
    throw Failure(err::kInvalidProcedureCall, kSource,
                  "A cost-reduction entry is (category, currency, line data)");
  }
  return item.At(item.LBound() + offset);
}

// Null and Empty become the SQL keyword NULL. Any other value is converted to text and quoted as
// an SQL string literal.
std::string TextOrNull(const Variant& value) {
  return value.IsNull() || value.IsEmpty() ? "NULL" : db::SqlString(value.ToString());
}

}  // namespace

void ResponseProcessor::UpdateCRTForApprovedContracts(int32_t period_id,
                                                      const DictionaryPtr& report) {
  if (!report) throw Failure(err::kObjectRequired, kSource, "Object required: the report");
  // Taken once, so every row inserted by this call carries the same recorded-on date.
  const std::string recorded_on = db::SqlDate(Clock::Now());
  db::ConnectionPtr connection = GetTalvoConnection();
  // Each key is a quotation number and each value an array. Entries are executed one by one, so an
  // entry shorter than three elements throws after the earlier entries were already inserted.
  for (const auto& entry : report->entries()) {
    const SafeArray& item = entry.value.AsArray();
    const Variant& category = Element(item, 0);
    auto sql = NewTextAccumulator();
    sql->Add("INSERT INTO NORDECOSTREDUCTION (PERIODID, QUOTATIONNO, CATEGORYID, CURRENCYCODE,");
    sql->Add(" LINEDATA, RECORDEDON) VALUES (" + db::SqlLong(period_id) + ", ");
    sql->Add(db::SqlLong(entry.key.ToLong()) + ", ");
    // CATEGORYID is written as a number: Null or Empty gives NULL, and any other value is
    // converted with ToLong, so "7" gives 7.
    sql->Add((category.IsNull() || category.IsEmpty() ? "NULL" : db::SqlLong(category.ToLong())) +
             ", ");
    sql->Add(TextOrNull(Element(item, 1)) + ", " + TextOrNull(Element(item, 2)) + ", ");
    sql->Add(recorded_on + ")");
    connection->Execute(sql->Value());
  }
  CloseConnection(connection);
}

// A Missing or blank period_id adds no WHERE clause and returns every period. Otherwise 2026, for
// example, gives WHERE PERIODID = 2026.
Variant ResponseProcessor::GetCostReductionReports(const Variant& period_id) {
  auto sql = NewTextAccumulator();
  sql->Add("SELECT REPORTID, PERIODID, QUOTATIONNO, CATEGORYID, CURRENCYCODE, LINEDATA,");
  sql->Add(" RECORDEDON FROM NORDECOSTREDUCTION");
  if (!period_id.IsMissing() && !period_id.IsBlank()) {
    sql->Add(" WHERE PERIODID = " + db::SqlLong(period_id.ToLong()));
  }
  sql->Add(" ORDER BY REPORTID");
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr rows = connection->Open(sql->Value());
  VariantList reports;
  for (; !rows->IsEOF(); rows->MoveNext()) {
    auto report = Dictionary::Create();
    for (const char* column : {"REPORTID", "PERIODID", "QUOTATIONNO", "CATEGORYID", "CURRENCYCODE",
                               "LINEDATA", "RECORDEDON"}) {
      const Variant value = rows->Field(column);
      // A Null column is stored as an empty string, so a report never holds Null.
      report->Add(Variant(column), value.IsNull() ? Variant(std::string()) : value);
    }
    reports.push_back(Variant(report));
  }
  CloseRecordset(rows);
  CloseConnection(connection);
  // When no rows are found, the result is an Empty Variant rather than a zero-length array.
  if (reports.empty()) return Variant();
  return Variant(SafeArray::FromList(std::move(reports)));
}

// Built on the first call and shared by all instances. GetCostReductionReports is registered with
// 0 beside its one parameter, and the method itself treats a Missing periodId as all periods.
const MethodTable& ResponseProcessor::Methods() const {
  static const MethodTable table = [] {
    using Self = ResponseProcessor;
    MethodTable t;
    t.Add<Self>("UpdateCRTForApprovedContracts", 2, {ByRef("periodId"), ByRef("report")},
                [](Self& self, Arguments& a) {
                  self.UpdateCRTForApprovedContracts(a[0].ToLong(), a[1].AsDictionary());
                  return Variant();
                });
    t.Add<Self>("GetCostReductionReports", 0, {"periodId"},
                [](Self& self, Arguments& a) { return self.GetCostReductionReports(a[0]); });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
