// MerexCommon.User: the framework's user directory, as far as this system
// asks it: the users of a business partner (PARTNERUSER, loaded with
// Talvo.MasterData AddPartnerUser), and the code under which a user is
// known outside (the ERP export sends the buyer's) with the user's locale
// (Talvo.MasterData AddUser / AddPartnerUser).
#pragma once

#include "foundation/components/component.h"

namespace talvo::framework {

// The locale of a user who has none stored: English (United States).
constexpr int16_t kDefaultUserLocale = 1033;

class CommonUser : public Component {
 public:
  const MethodTable& Methods() const override;

  // The partner's user identifiers in identifier order: an array indexed
  // from 0, Empty when the partner has none.
  Variant GetBusinessPartnerUsers(int32_t partner_id);
  // Both fail for a user that is not stored; a blank user has no code and
  // the default locale.
  std::string GetUserCode(const std::string& user_id);
  int16_t GetUserLocale(const std::string& user_id);
};

}  // namespace talvo::framework
