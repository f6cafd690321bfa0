// Deleting tiers, and bringing the line into line with what remains.
#include "contract_mts/line/breakup_kind.h"
#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_values.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"

namespace talvo::contract_mts {
namespace {

// The quantities to delete; none for Empty or an array without elements.
VariantList QuantitiesToDelete(const Variant& quantities) {
  if (quantities.IsEmpty()) return {};
  return quantities.AsArray().elements();
}

}  // namespace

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
    const VariantList given = QuantitiesToDelete(quantities);
    if (given.empty()) {
      VoteComplete();
      CloseConnection(connection);
      return;
    }
    const std::string tiers = " WHERE CONTRACTHEADERID = " + db::SqlLong(header_id) +
                              " AND CONTRACTLINEID = " + db::SqlLong(line_id) +
                              " AND QUANTITY IN(" + QuantityList(given) + ")";
    // Quantities that are no tier are ignored as long as one of them is.
    if (!CheckIfExistsWithSql("SELECT CONTRACTLINEID FROM " + std::string(kind.table) + tiers,
                              connection)) {
      Raise(kind.does_not_exist, kind.does_not_exist_text);
    }
    connection->Execute("DELETE FROM " + std::string(kind.table) + tiers);

    db::RecordsetPtr line = ReadLineState(connection, header_id, line_id);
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
