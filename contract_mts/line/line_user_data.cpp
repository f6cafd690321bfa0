// User-defined attribute values of new lines.
#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_values.h"
#include "foundation/data_access/lib_data_access.h"

namespace talvo::contract_mts {
namespace {

// The unit of an attribute: element 0 of its entry in the attribute-unit
// map; NULL for an attribute the map does not list.
Variant UnitOf(const Variant& attribute_units, const Variant& attribute) {
  if (!attribute_units.IsObject()) return Variant::Null();
  const Variant entry = attribute_units.AsDictionary()->Item(attribute);
  if (!entry.IsArray()) return Variant::Null();
  const SafeArray& details = entry.AsArray();
  return details.size() == 0 ? Variant::Null() : details.At(details.LBound());
}

}  // namespace

void ContractLine::InsertContractUserData(int32_t header_id, const Variant& line_map,
                                          const Variant& user_data, const Variant& attribute_units,
                                          const db::ConnectionPtr& connection) {
  Guard("TalvoContractMTS.ContractLine.InsertContractUserData", Votes::Yes, [&] {
    if (!user_data.IsArray() || user_data.AsArray().empty()) {
      VoteComplete();
      return;
    }
    const SafeArray& table = user_data.AsArray();
    const DictionaryPtr map = line_map.AsDictionary();
    db::RecordsetPtr rows = connection->Open("SELECT * FROM CONTRACTUSERDATA WHERE 0=1",
                                             db::CursorType::Static, db::LockType::BatchOptimistic);
    rows->Detach();
    for (int32_t i : table.Indexes(2)) {
      const Variant line_id = map->Item(table.At(1, i));
      // A source line the map does not know, or that was not written,
      // has no new line to carry the value.
      if (line_id.IsEmpty() || line_id.IsNull() || !Differs(line_id, Variant(int32_t{0}))) continue;
      rows->AddNew();
      rows->SetField("CONTRACTHEADERID", Variant(header_id));
      rows->SetField("CONTRACTLINEID", line_id);
      rows->SetField("ATTRIBUTECODE", table.At(2, i));
      rows->SetField("VALUE", table.At(3, i));
      rows->SetField("UNITCODE", UnitOf(attribute_units, table.At(2, i)));
      rows->SetField("TEXTVALUE", table.At(4, i));
    }
    rows->Attach(connection);
    rows->UpdateBatch();
    CloseRecordset(rows);
    VoteComplete();
  });
}

}  // namespace talvo::contract_mts
