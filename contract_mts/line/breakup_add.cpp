// Adding a tier, and bringing a line's flags, price or discount and amount
// into line with its tiers.
#include "contract_mts/line/breakup_kind.h"
#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_errors.h"
#include "contract_mts/line/line_lock.h"
#include "contract_mts/line/line_values.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {
namespace {

// Checks for the line by its header and line id.
bool LineExists(int32_t header_id, int32_t line_id) {
  return CheckIfExistsInTable(
      "CONTRACTLINE", SafeArray::FromList({Variant("CONTRACTHEADERID"), Variant("CONTRACTLINEID")}),
      SafeArray::FromList({Variant(header_id), Variant(line_id)}),
      SafeArray::FromList({Variant(false), Variant(false)}));
}

// A tier is identified by its line and quantity, so two tiers of one line cannot share a quantity.
bool TierExists(const BreakupKind& kind, int32_t header_id, int32_t line_id, double quantity) {
  return CheckIfExistsInTable(
      kind.table,
      SafeArray::FromList(
          {Variant("CONTRACTHEADERID"), Variant("CONTRACTLINEID"), Variant("QUANTITY")}),
      SafeArray::FromList({Variant(header_id), Variant(line_id), Variant(quantity)}),
      SafeArray::FromList({Variant(false), Variant(false), Variant(false)}));
}

// tier holds [quantity, price] for price and [quantity, percent, amount] for discount, read from
// index 0.
void InsertTier(const BreakupKind& kind, const db::ConnectionPtr& connection, int32_t header_id,
                int32_t line_id, const SafeArray& tier) {
  if (kind.kind == EBreakupKind::PRICE) {
    auto sql = NewTextAccumulator();
    sql->Add("INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE)");
    sql->Add(" VALUES (" + db::SqlLong(header_id) + "," + db::SqlLong(line_id));
    sql->Add("," + db::SqlDouble(tier.At(0).ToDouble()));
    sql->Add("," + db::SqlDouble(tier.At(1).ToDouble()) + ")");
    connection->Execute(sql->Value());
    return;
  }
  // WHERE 0=1 returns no rows. The recordset is opened only to add a row with CONTRACTDISCOUNT's
  // columns.
  db::RecordsetPtr row = connection->Open("SELECT * FROM CONTRACTDISCOUNT WHERE 0=1",
                                          db::CursorType::Static, db::LockType::Optimistic);
  row->AddNew();
  row->SetField("CONTRACTHEADERID", Variant(header_id));
  row->SetField("CONTRACTLINEID", Variant(line_id));
  row->SetField("QUANTITY", Variant(tier.At(0).ToDouble()));
  row->SetField("DISCPERC", Variant(tier.At(1).ToDouble()));
  row->SetField("DISCAMOUNT", Variant(tier.At(2).ToDouble()));
  row->Update();
  CloseRecordset(row);
}

}  // namespace

void ContractLine::AddPriceBreakup(int32_t header_id, int32_t line_id, const Variant& tier,
                                   const Variant& breakup_type) {
  AddBreakup(PriceBreakups(), "TalvoContractMTS.ContractLine.AddPriceBreakup", header_id, line_id,
             tier, breakup_type);
}

void ContractLine::AddDiscountBreakup(int32_t header_id, int32_t line_id, const Variant& tier,
                                      const Variant& breakup_type) {
  AddBreakup(DiscountBreakups(), "TalvoContractMTS.ContractLine.AddDiscountBreakup", header_id,
             line_id, tier, breakup_type);
}

// Locks the line, checks it exists, and refuses a repeated quantity. It then inserts the tier and
// updates the line's flags and values from its tiers.
void ContractLine::AddBreakup(const BreakupKind& kind, const char* source, int32_t header_id,
                              int32_t line_id, const Variant& tier, const Variant& breakup_type) {
  Guard(source, Votes::Yes, [&] {
    db::ConnectionPtr connection = GetTalvoConnection();
    // The line first, then its tiers: a concurrent change of the line or
    // of its tiers waits, and the check below stays true until the tier
    // is written.
    LockLine(*connection, header_id, line_id);
    // The raise ends the guarded call without inserting.
    if (!LineExists(header_id, line_id)) {
      Raise(kContractLineDoesNotExist, "Contract Line does not exist");
    }
    // A tier that is not an array adds nothing, but the call still completes successfully.
    if (!tier.IsArray()) {
      CloseConnection(connection);
      VoteComplete();
      return;
    }
    const SafeArray& details = tier.AsArray();
    // The duplicate check runs under the line lock, so two adds of one quantity cannot both pass.
    if (TierExists(kind, header_id, line_id, details.At(0).ToDouble())) {
      Raise(kind.already_defined, kind.already_defined_text);
    }
    InsertTier(kind, connection, header_id, line_id, details);
    // A missing breakup type defaults to Minimum. It is used only if this is the line's first tier
    // of either kind.
    const int32_t type = breakup_type.IsMissing() ? EBreakupType::Minimum : breakup_type.ToLong();
    if (kind.kind == EBreakupKind::PRICE) {
      UpdateCtrLineForPriceBkp(header_id, line_id, connection, type);
    } else {
      UpdateCtrLineForDiscBkp(header_id, line_id, connection, type);
    }
    CloseConnection(connection);
    VoteComplete();
  });
}

void ContractLine::UpdateCtrLineForPriceBkp(int32_t header_id, int32_t line_id,
                                            db::ConnectionPtr& connection, int32_t breakup_type) {
  UpdateLineForBreakups(PriceBreakups(), "TalvoContractMTS.ContractLine.UpdateCtrLineForPriceBkp",
                        header_id, line_id, connection, breakup_type);
}

void ContractLine::UpdateCtrLineForDiscBkp(int32_t header_id, int32_t line_id,
                                           db::ConnectionPtr& connection, int32_t breakup_type) {
  UpdateLineForBreakups(DiscountBreakups(), "TalvoContractMTS.ContractLine.UpdateCtrLineForDiscBkp",
                        header_id, line_id, connection, breakup_type);
}

// Requires the caller's connection. It reads the line, marks it as having this kind of tier, and
// looks up the tier for the line's quantity. TakeTier reports whether that changed the line, and
// the line is written only when something changed.
void ContractLine::UpdateLineForBreakups(const BreakupKind& kind, const char* source,
                                         int32_t header_id, int32_t line_id,
                                         db::ConnectionPtr& connection, int32_t breakup_type) {
  Guard(source, Votes::Yes, [&] {
    if (!connection) Raise(err::kObjectRequired, "Object required: a connection");
    db::RecordsetPtr line = ReadLineState(connection, kLineForTiers, header_id, line_id);
    bool changed = false;
    // A missing line is left alone and the call still completes.
    if (!line->IsEOF()) {
      if (!IsSet(line->Field(kind.flag))) {
        // The first tier of a line without tiers decides how its tiers read.
        if (!IsSet(line->Field(kind.other_flag))) {
          // BREAKUPTYPE is set only when neither price nor discount tiers existed, so a second
          // kind keeps the type the first chose.
          line->SetField("BREAKUPTYPE", Variant(breakup_type));
        }
        line->SetField(kind.flag, Variant(int32_t{1}));
        changed = true;
      }
      const Variant tier =
          GetContractPriceDiscFromBreakup(header_id, line_id, StoredNumber(line->Field("QUANTITY")),
                                          BreakupTypeOf(*line), kind.kind);
      if (!tier.IsEmpty() && TakeTier(*line, kind, tier.AsArray())) changed = true;
    }
    if (changed) WriteLineState(*line, connection);
    CloseRecordset(line);
    VoteComplete();
  });
}

}  // namespace talvo::contract_mts
