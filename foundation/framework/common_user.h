// MerexCommon.User: the framework's users as far as this system asks about
// them: the code under which a user is known outside (the ERP export sends
// the buyer's) and the user's locale, read from the master data
// (Talvo.MasterData AddUser / AddPartnerUser).
#pragma once

#include "foundation/components/component.h"

namespace talvo::framework {

// The locale of a user who has none stored: English (United States).
constexpr int16_t kDefaultUserLocale = 1033;

class CommonUser : public Component {
 public:
  const MethodTable& Methods() const override;

  // Both fail for a user that is not stored; a blank user has no code and
  // the default locale.
  std::string GetUserCode(const std::string& user_id);
  int16_t GetUserLocale(const std::string& user_id);
};

}  // namespace talvo::framework
