// MerexCommon.User: the framework's user directory, as far as this system
// asks it: the users of a business partner (PARTNERUSER, loaded with
// Talvo.MasterData AddPartnerUser).
#pragma once

#include "foundation/components/component.h"

namespace talvo::framework {

class CommonUser : public Component {
 public:
  const MethodTable& Methods() const override;

  // The partner's user identifiers in identifier order: an array indexed
  // from 0, Empty when the partner has none.
  Variant GetBusinessPartnerUsers(int32_t partner_id);
};

}  // namespace talvo::framework
