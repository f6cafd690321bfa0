// NordeGeneral.Contact: the contact persons of business partners as the
// tendering product keeps them: per partner and supplier user, the code
// under which the ERP knows the contact, the name, mail and phone.  Kept in
// CONTACT and loaded with SetContact, e.g.
//
//   talvo call NordeGeneral.Contact SetContact 7 '"jdoe"' '"C-0042"' '"Jane Doe"'
#pragma once

#include "foundation/components/component.h"
#include "foundation/values/safe_array.h"

namespace talvo::suite {

class Contact : public Component {
 public:
  const MethodTable& Methods() const override;

  // (0 contact code, 1 name, 2 mail, 3 phone) of the partner's contact for
  // the supplier user; empty texts when none is stored (a contract need
  // not name a supplier user).
  SafeArray GetContactDetails(const Variant& partner_id, const Variant& supplier_user_id);
  // Stores the contact, replacing the one of the same partner and user.
  void SetContact(int32_t partner_id, const std::string& supplier_user_id, const Variant& code,
                  const Variant& name, const Variant& mail, const Variant& phone);
};

}  // namespace talvo::suite
