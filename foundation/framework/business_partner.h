// MerexCommon.BusinessPartner: the framework's business partners as far as
// this system asks about them: the codes under which the partner and its
// addresses are known outside (the ERP export sends them), read from the
// master data (Talvo.MasterData AddBusinessPartner / AddAddress).
#pragma once

#include "foundation/components/component.h"

namespace talvo::framework {

class BusinessPartner : public Component {
 public:
  const MethodTable& Methods() const override;

  // Each fails for a partner or address that is not stored; a stored
  // partner or address without a code answers the empty text.
  std::string GetPartnerCode(int32_t partner_id);
  // The partner's first address; 0 when it has none.
  int32_t GetPartnerAddressId(int32_t partner_id);
  std::string GetAddressCode(int32_t address_id);
};

}  // namespace talvo::framework
