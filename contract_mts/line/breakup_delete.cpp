// Deleting tiers, and bringing the line into line with what remains.
#include "contract_mts/line/breakup_kind.h"
#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_lock.h"
#include "contract_mts/line/line_values.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

void ContractLine::DeletePriceBreakups(int32_t header_id, int32_t line_id,
                                       const Variant& quantities) {
  DeleteBreakups(PriceBreakups(), "TalvoContractMTS.ContractLine.DeletePriceBreakups", header_id,
                 line_id, quantities);
}

void ContractLine::DeleteDiscountBreakups(int32_t header_id, int32_t line_id,
                                          const Variant& quantities) {
  DeleteBreakups(DiscountBreakups(), "TalvoContractMTS.ContractLine.DeleteDiscountBreakups",
                 header_id, line_id, quantities);
}

void ContractLine::DeleteBreakups(const BreakupKind& kind, const char* source, int32_t header_id,
                                  int32_t line_id, const Variant& quantities) {
  Guard(source, Votes::Yes, [&] {
    db::ConnectionPtr connection = GetTalvoConnection();
    if (quantities.IsEmpty()) {  // nothing to delete
      VoteComplete();
      CloseConnection(connection);
      return;
    }
    // An array without elements makes an empty IN list, which the
    // statement refuses: a caller's lost list is not "nothing to delete".
    const std::string list = QuantityList(quantities.AsArray().elements());
    const std::string of_line = " WHERE CONTRACTHEADERID = " + db::SqlLong(header_id) +
                                " AND CONTRACTLINEID = " + db::SqlLong(line_id);
    // The line first, then its tiers: what remains decides the line's
    // price or discount.
    LockLine(*connection, header_id, line_id);
    // Quantities that are no tier are ignored as long as one of them is.
    auto exists = NewTextAccumulator();
    exists->Add("SELECT CONTRACTLINEID FROM " + std::string(kind.table) + " ");
    exists->Add(of_line + " AND QUANTITY IN(" + list + ")");
    if (!CheckIfExistsWithSql(exists->Value(), connection)) {
      Raise(kind.does_not_exist, kind.does_not_exist_text);
    }
    auto remove = NewTextAccumulator();
    remove->Add("DELETE FROM " + std::string(kind.table));
    remove->Add(of_line + " AND QUANTITY IN (" + list + ")");
    connection->Execute(remove->Value());

    db::RecordsetPtr line = ReadLineState(connection, kind.line_after_delete, header_id, line_id);
    bool changed = false;
    if (!line->IsEOF()) {
      const Variant tier =
          GetContractPriceDiscFromBreakup(header_id, line_id, StoredNumber(line->Field("QUANTITY")),
                                          BreakupTypeOf(*line), kind.kind);
      if (tier.IsEmpty()) {
        // The last tier of the kind went: the line keeps its price or
        // discount, and its type only while tiers of the other kind remain.
        line->SetField(kind.flag, Variant(int32_t{0}));
        if (!IsSet(line->Field(kind.other_flag))) line->SetField("BREAKUPTYPE", Variant::Null());
        changed = true;
      } else {
        changed = TakeTier(*line, kind, tier.AsArray());
      }
    }
    if (changed) WriteLineState(*line, connection);
    VoteComplete();
    CloseRecordset(line);
    CloseConnection(connection);
  });
}

}  // namespace talvo::contract_mts
