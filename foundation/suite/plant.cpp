/*
 * Reads and stores plants in the PLANT table. GetPlantDetails returns a plant's four columns as a
 * one-dimensional array, and SetPlant replaces the record that has the same code.
 */
#include "foundation/suite/plant.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/suite/suite_records.h"

namespace talvo::suite {
namespace {

constexpr const char* kSource = "NordeGeneral.Plant";

}  // namespace

// The array's order follows the SELECT list: code, name, location, BISID. A code with no row fails
// with kUnknownPlant.
SafeArray Plant::GetPlantDetails(const std::string& plant_code) {
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr row = connection->Open(
      "SELECT PLANTCODE, PLANTNAME, LOCATION, BISID FROM PLANT WHERE PLANTCODE = " +
      db::SqlString(plant_code));
  if (row->IsEOF()) {
    throw Failure(kUnknownPlant, kSource, "Plant '" + plant_code + "' does not exist");
  }
  SafeArray details(0, 3);
  // Field values are copied exactly as read, so a null name or location stays null.
  for (int32_t i = 0; i < 4; ++i) details.At(i) = row->Field(i);
  CloseRecordset(row);
  CloseConnection(connection);
  return details;
}

void Plant::SetPlant(const std::string& plant_code, int32_t exchange_id, const Variant& name,
                     const Variant& location) {
  // The record is keyed by the code RequiredCode returns, and the exchange identifier, name and
  // location replace what was stored before.
  const std::string code = RequiredCode(plant_code, kSource, "A plant code");
  ReplaceRecord(
      "PLANT", *Columns({{"PLANTCODE", Variant(code)}}),
      *Columns({{"BISID", Variant(exchange_id)}, {"PLANTNAME", name}, {"LOCATION", location}}));
}

const MethodTable& Plant::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Plant>("GetPlantDetails", 1, {"plantCode"}, [](Plant& self, Arguments& a) {
      return Variant(self.GetPlantDetails(a[0].ToString()));
    });
    t.Add<Plant>("SetPlant", 2, {"plantCode", "exchangeId", "name", "location"},
                 [](Plant& self, Arguments& a) {
                   self.SetPlant(a[0].ToString(), a[1].ToLong(), a[2], a[3]);
                   return Variant();
                 });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
