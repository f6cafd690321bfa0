#include "contract_mts/line/contract_utility.h"

#include "contract_mts/line/line_errors.h"
#include "foundation/components/component_host.h"
#include "foundation/errors/error_handler.h"
#include "foundation/errors/failure.h"
#include "foundation/components/guard.h"

namespace talvo::contract_mts::ContractUtility {
namespace {

// The highest line amount the amount columns of the suite can carry.
constexpr double kMaximumLineAmount = 999999999999999.0;

// EPlannedAcquisitionCostBasis.LandedCost.
constexpr int32_t kLandedCostBasis = 1;

// Whether the planned acquisition cost is the landed cost.  A site of the
// tendering product that never set the parameter (empty text) plans on the
// price, as a site without the product does.
bool PlansOnLandedCost() {
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  if (!CallByName(configuration, "HasApplication", {Variant("Norde")}).ToBool()) return false;
  ObjectPtr parameters = GetComponent("NordeUtility.Parameter");
  const Variant basis = CallByName(parameters, "GetParameter", {Variant("PLANNEDACQUISITIONCOST")});
  if (basis.IsBlank()) return false;
  return basis.ToLong() == kLandedCostBasis;
}

}  // namespace

double CalculateAmount(double quantity, double price, double discount_percent,
                       double discount_amount, double landed_cost) {
  return Guard("TalvoContractMTS.ContractUtility.CalculateAmount", [&] {
    const double base = quantity * (PlansOnLandedCost() ? landed_cost : price);
    // Multiplied first, then divided, so that whole percentages of whole
    // amounts stay exact.
    const double amount =
        discount_amount > 0 ? base - discount_amount : base - (base * discount_percent) / 100;
    if (amount > kMaximumLineAmount) {
      Raise(kLineAmountExceedsLimit,
            "The amount of the contract line has exceeded the maximum limit.");
    }
    return amount;
  });
}

}  // namespace talvo::contract_mts::ContractUtility
