/*
 * Exposes the master-data writers as a dispatchable component: each method passes its arguments
 * unchanged to the matching Put function of master_data, which validates them and does the
 * delete-and-insert. Methods converts the loose call arguments, turning ids into longs and names
 * into text. Optional codes and locales stay Variants, so the store can tell an argument that was
 * left out from one that was given.
 */
#include "foundation/framework/master_data.h"

#include "foundation/framework/master_data_store.h"

namespace talvo::framework {

void MasterData::AddProduct(int32_t product_id, const Variant& code, const Variant& description) {
  master_data::PutProduct(product_id, code, description);
}

// No trimming here; the store trims the description and rejects a blank one.
void MasterData::AddOffice(const std::string& office_description) {
  master_data::PutOffice(office_description);
}

void MasterData::AddBusinessPartner(int32_t partner_id, const Variant& code) {
  master_data::PutBusinessPartner(partner_id, code);
}

void MasterData::AddAddress(int32_t address_id, int32_t partner_id, const Variant& code) {
  master_data::PutAddress(address_id, partner_id, code);
}

// The store checks that the partner exists before it writes the user.
void MasterData::AddPartnerUser(int32_t partner_id, const std::string& user_id,
                                const Variant& user_code, const Variant& locale_id) {
  master_data::PutPartnerUser(partner_id, user_id, user_code, locale_id);
}

// Stored in the same table and under the same key as partner users, so an id already used by a
// partner user is replaced by this user with no partner.
void MasterData::AddUser(const std::string& user_id, const Variant& user_code,
                         const Variant& locale_id) {
  master_data::PutUser(user_id, user_code, locale_id);
}

void MasterData::SetParameter(const std::string& name, const Variant& value) {
  master_data::PutParameter(name, value);
}

const MethodTable& MasterData::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    // The count before the names is how many leading arguments are required: here only productId,
    // so code and description may be left out and reach the store as missing.
    t.Add<MasterData>("AddProduct", 1, {"productId", "code", "description"},
                      [](MasterData& self, Arguments& a) {
                        self.AddProduct(a[0].ToLong(), a[1], a[2]);
                        return Variant();
                      });
    t.Add<MasterData>("AddOffice", 1, {"description"}, [](MasterData& self, Arguments& a) {
      self.AddOffice(a[0].ToString());
      return Variant();
    });
    t.Add<MasterData>("AddBusinessPartner", 1, {"partnerId", "code"},
                      [](MasterData& self, Arguments& a) {
                        self.AddBusinessPartner(a[0].ToLong(), a[1]);
                        return Variant();
                      });
    t.Add<MasterData>("AddAddress", 2, {"addressId", "partnerId", "code"},
                      [](MasterData& self, Arguments& a) {
                        self.AddAddress(a[0].ToLong(), a[1].ToLong(), a[2]);
                        return Variant();
                      });
    t.Add<MasterData>("AddPartnerUser", 2, {"partnerId", "userId", "userCode", "localeId"},
                      [](MasterData& self, Arguments& a) {
                        self.AddPartnerUser(a[0].ToLong(), a[1].ToString(), a[2], a[3]);
                        return Variant();
                      });
    t.Add<MasterData>("AddUser", 1, {"userId", "userCode", "localeId"},
                      [](MasterData& self, Arguments& a) {
                        self.AddUser(a[0].ToString(), a[1], a[2]);
                        return Variant();
                      });
    t.Add<MasterData>("SetParameter", 2, {"name", "value"}, [](MasterData& self, Arguments& a) {
      self.SetParameter(a[0].ToString(), a[1]);
      return Variant();
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
