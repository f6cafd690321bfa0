// TalvoGeneral.RIChecker: the contract module's answer to the framework's
// referential integrity questions (IReferentialIntegrity).
//
// Exists tells whether a master record (an address, partner, category,
// plant, commodity, currency, term or method, office, product, unit or
// user) is still referred to by a contract, contract line, contract result,
// contract user data, alert or alert subscription; BeforeDelete consents to
// every delete.  Not transactional; keeps no state.
#pragma once

#include "foundation/components/component.h"

namespace talvo::general {

class RIChecker : public Component {
 public:
  const MethodTable& Methods() const override;

  // `origin` names the entity in any case; `keys` and `values` are arrays
  // of key names and their values at the same indices.  An entity the
  // module does not refer to answers false without a database access.
  bool Exists(const Variant& origin, const Variant& keys, const Variant& values);
  bool BeforeDelete(const Variant& origin, const Variant& keys, const Variant& values);
};

}  // namespace talvo::general
