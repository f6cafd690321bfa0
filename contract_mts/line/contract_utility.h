// ContractUtility: procedures shared by the writers of contract lines.
#pragma once

#include <cstdint>

#include "foundation/data_access/recordset.h"
#include "foundation/values/variant.h"

namespace talvo::contract_mts::ContractUtility {

// The line amount of a quantity at a unit price less its discount: an
// absolute discount greater than 0 replaces the percentage.  When the
// tendering product is installed and plans acquisition cost on the landed
// cost (its parameter PLANNEDACQUISITIONCOST is 1), the landed cost takes
// the price's place.  No rounding; a negative amount is accepted; an
// amount above 999999999999999 fails with kLineAmountExceedsLimit.
double CalculateAmount(double quantity, double price, double discount_percent,
                       double discount_amount, double landed_cost);

// Activates the Approved lines of `lines` (the columns BUSINESSPARTNERID,
// BUYERID, SHIPFMADDR, PRODID, COMMCODE, ADMINOFFICE, EFFECTIVEDATE,
// EXPIRYDATE, CONTRACTLINEID; every row of one header, read to its end)
// that no active line of their business identity overlaps, in row order,
// each activated line blocking the later ones.  Refused lines are added to
// `error_documents` (created when it holds no dictionary).  Returns the
// activated line ids, or Empty.  Runs in the caller's transaction, which
// holds the partner's contracts until it ends.
Variant ActivateLinesInRecordSet(int32_t header_id, db::Recordset& lines, Variant& error_documents);

}  // namespace talvo::contract_mts::ContractUtility
