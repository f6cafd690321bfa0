// NordeGeneral.Plant: the tendering product's plants, each with the
// identifier under which the ERP exchange knows it ("BISID"), kept in PLANT
// and loaded with SetPlant, e.g.
//
//   talvo call NordeGeneral.Plant SetPlant '"HAM"' 101 '"Hamburg works"' '"Hamburg"'
//
// Plant codes compare without regard to case.
#pragma once

#include "foundation/components/component.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"

namespace talvo::suite {

// A plant code that names no stored plant.
constexpr int32_t kUnknownPlant = err::kUserErrorBase + 0x341;

class Plant : public Component {
 public:
  const MethodTable& Methods() const override;

  // (0 plant code as stored, 1 name, 2 location, 3 exchange identifier);
  // fails with kUnknownPlant for a code that is not stored.
  SafeArray GetPlantDetails(const std::string& plant_code);
  // Stores the plant, replacing the one with the same code.
  void SetPlant(const std::string& plant_code, int32_t exchange_id, const Variant& name,
                const Variant& location);
};

}  // namespace talvo::suite
