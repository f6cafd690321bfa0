// Adding one delivery schedule to a line.
#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_errors.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

// The query component reads the line as every other reader does; a line
// that does not exist gives an empty dictionary and so no window.
DictionaryPtr DeliveryWindow(int32_t header_id, int32_t line_id) {
  ObjectPtr contract = GetComponent("TalvoContract.Contract");
  return CallByName(contract, "GetContractLineDetails",
                    {Variant(header_id), Variant(line_id),
                     Variant(SafeArray::FromList({Variant("DELBEGINDT"), Variant("DELENDDT")}))})
      .AsDictionary();
}

// Blank as the detail query delivers it: NULL arrives as the empty text.
bool IsBlankEntry(const Dictionary& row, const char* column) {
  if (!row.Exists(Variant(column))) return true;
  const Variant& value = row.Item(Variant(column));
  return value.IsNull() || IsBlankText(value.ToString());
}

// The window is opened by its start date: a line without one takes
// deliveries on any date, and its end date alone restricts nothing.  Pages
// schedule freely against such lines today; testing the end alone would
// start refusing schedules they rely on.  Both bounds count as inside.
bool OutsideWindow(const Dictionary& row, DateTime date) {
  if (IsBlankEntry(row, "DELBEGINDT")) return false;
  if (date < row.Item(Variant("DELBEGINDT")).ToDate()) return true;
  return !IsBlankEntry(row, "DELENDDT") && row.Item(Variant("DELENDDT")).ToDate() < date;
}

}  // namespace

void ContractLine::InsertDeliverySchedule(int32_t header_id, int32_t line_id,
                                          DateTime delivery_date, double quantity) {
  Guard("TalvoContractMTS.ContractLine.InsertDeliverySchedule", [&] {
    // The window is tested before the duplicate: a date both outside and
    // taken reports the window.
    if (OutsideWindow(*DeliveryWindow(header_id, line_id), delivery_date)) {
      Raise(kDeliveryDateOutsideWindow,
            "The delivery dates specified in the delivery schedules must be within the range "
            "specified by the line delivery start date and end date.");
    }
    auto sql = NewTextAccumulator();
    sql->Add("INSERT INTO CONTRACTDELSCHEDULE( CONTRACTHEADERID, ");
    sql->Add(" CONTRACTLINEID, DELIVERYDATE, QUANTITY )");
    sql->Add(" VALUES(");
    sql->Add(db::SqlLong(header_id) + ", " + db::SqlLong(line_id) + ", " +
             db::SqlDate(delivery_date) + ", " + db::SqlDouble(quantity) + ")");
    // Two callers inserting the same date at once both pass the test
    // below; the table's unique key on (header, line, date) lets only the
    // first row in, and the second finds nothing inserted instead of
    // failing on the key (which would end a PostgreSQL transaction).
    sql->Add(" ON CONFLICT DO NOTHING");
    db::ConnectionPtr connection = GetTalvoConnection();
    const auto taken = [] {
      Raise(kDeliveryScheduleExists, "Delivery Schedule has been specified already for this date.");
    };
    if (CheckIfExistsInTable(
            "CONTRACTDELSCHEDULE",
            SafeArray::FromList(
                {Variant("CONTRACTHEADERID"), Variant("CONTRACTLINEID"), Variant("DELIVERYDATE")}),
            SafeArray::FromList({Variant(header_id), Variant(line_id), Variant(delivery_date)}),
            SafeArray::FromList({Variant(false), Variant(false), Variant(false)}), connection)) {
      taken();
    }
    if (connection->Execute(sql->Value()) == 0) taken();
    CloseConnection(connection);
  });
}

}  // namespace talvo::contract_mts
