// NordeUtility.Parameter: the named parameters of the tendering product,
// read from the master data (NORDEPARAMETER, loaded with
// Talvo.MasterData.SetParameter).
#pragma once

#include "foundation/components/component.h"

namespace talvo::suite {

class NordeParameter : public Component {
 public:
  const MethodTable& Methods() const override;

  // The parameter's value as text; the empty text when it is not stored.
  std::string GetParameter(const std::string& name);
};

}  // namespace talvo::suite
