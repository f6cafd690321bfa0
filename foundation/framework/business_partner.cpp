/*
 * Forwards three master-data lookups (a partner's code, a partner's first address, an address's
 * code) from the component's callable methods to master_data. Each method table entry takes one
 * argument, converts it with ToLong and wraps the answer in a Variant.
 */
#include "foundation/framework/business_partner.h"

#include "foundation/framework/master_data_store.h"

namespace talvo::framework {

std::string BusinessPartner::GetPartnerCode(int32_t partner_id) {
  return master_data::PartnerCode(partner_id);
}

int32_t BusinessPartner::GetPartnerAddressId(int32_t partner_id) {
  return master_data::PartnerAddressId(partner_id);
}

std::string BusinessPartner::GetAddressCode(int32_t address_id) {
  return master_data::AddressCode(address_id);
}

// The table is built once, on the first call, inside a function-local static; every instance then
// shares it.
const MethodTable& BusinessPartner::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<BusinessPartner>("GetPartnerCode", 1, {"partnerId"},
                           [](BusinessPartner& self, Arguments& a) {
                             return Variant(self.GetPartnerCode(a[0].ToLong()));
                           });
    t.Add<BusinessPartner>("GetPartnerAddressId", 1, {"partnerId"},
                           [](BusinessPartner& self, Arguments& a) {
                             return Variant(self.GetPartnerAddressId(a[0].ToLong()));
                           });
    t.Add<BusinessPartner>("GetAddressCode", 1, {"addressId"},
                           [](BusinessPartner& self, Arguments& a) {
                             return Variant(self.GetAddressCode(a[0].ToLong()));
                           });
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
