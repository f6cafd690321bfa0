// What differs between the two kinds of tiers (price and discount), and
// the steps both kinds share: reading a line's tier state and bringing the
// line into line with the tier that applies.
#pragma once

#include <string>

#include "foundation/data_access/connection.h"
#include "foundation/data_access/recordset.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_mts {

struct BreakupKind {
  int32_t kind;            // EBreakupKind
  const char* table;       // the tier table
  const char* flag;        // the line's flag for this kind
  const char* other_flag;  // the line's flag for the other kind
  int32_t already_defined;
  const char* already_defined_text;
  int32_t does_not_exist;
  const char* does_not_exist_text;
  // How the line is read after tiers of this kind were deleted, up to the
  // header identifier.
  const char* line_after_delete;
  // The copy's source part, from " FROM" up to the header identifier.
  const char* copy_source;
};

// How the line is read when a tier was added or changed, up to the header
// identifier.
extern const char* const kLineForTiers;

const BreakupKind& PriceBreakups();
const BreakupKind& DiscountBreakups();

// Reads a line's tier state, price, discount, quantity and amount with
// `select` (kLineForTiers or a kind's line_after_delete) into a detached
// record set (EOF when there is no such line) and closes `connection`: the
// tier evaluation that follows takes connections of its own.
db::RecordsetPtr ReadLineState(db::ConnectionPtr& connection, const char* select, int32_t header_id,
                               int32_t line_id);

// Writes a changed line state back in one batch through a new connection,
// left in `connection` for the caller to close.
void WriteLineState(db::Recordset& line, db::ConnectionPtr& connection);

// A line's BREAKUPTYPE as the evaluation takes it: NULL reads as 0, which
// evaluates as Minimum.
int32_t BreakupTypeOf(const db::Recordset& line);

// Sets the line's price (or discount) from the tier `tier` when it differs
// and computes LINEAMOUNT again from the line's other values.  Returns
// whether the line changed.
bool TakeTier(db::Recordset& line, const BreakupKind& kind, const SafeArray& tier);

// Tier quantities as an SQL list of numbers (never the caller's text).
std::string QuantityList(const VariantList& quantities);

}  // namespace talvo::contract_mts
