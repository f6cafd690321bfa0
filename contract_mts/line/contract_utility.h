// ContractUtility: procedures shared by the writers of contract lines.
#pragma once

namespace talvo::contract_mts::ContractUtility {

// The line amount of a quantity at a unit price less its discount: an
// absolute discount greater than 0 replaces the percentage.  When the
// tendering product is installed and plans acquisition cost on the landed
// cost (its parameter PLANNEDACQUISITIONCOST is 1), the landed cost takes
// the price's place.  No rounding; a negative amount is accepted; an
// amount above 999999999999999 fails with kLineAmountExceedsLimit.
double CalculateAmount(double quantity, double price, double discount_percent,
                       double discount_amount, double landed_cost);

}  // namespace talvo::contract_mts::ContractUtility
