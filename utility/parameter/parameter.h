// TalvoUtility.Parameter: one named site parameter, read from the parameter
// section of whichever sibling product is installed.
#pragma once

#include "foundation/components/component.h"

namespace talvo::utility {

class SiteParameter : public Component {
 public:
  const MethodTable& Methods() const override;

  // The tendering product ("Norde", section "NORDEPARAMETERS") wins over
  // the procurement product ("Pellam", section "GLOBAL"); with neither
  // installed, or a parameter the section does not hold, the empty text.
  std::string GetParameter(const std::string& name);
};

}  // namespace talvo::utility
