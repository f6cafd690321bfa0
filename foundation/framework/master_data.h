// Talvo.MasterData: loads the suite's master data that the substitutes of
// the framework and the sibling products answer from (see
// master_data_store.h), so that a site can try the system with its own
// products, offices and partners, e.g.
//
//   talvo call Talvo.MasterData AddProduct 1001 '"P-1001"' '"Hex bolt M8"'
//
// Every method adds the record or replaces the one with the same key.  The
// class is a plain component: its writes belong to the caller's transaction
// (talvo call commits them when the call succeeds).
#pragma once

#include "foundation/components/component.h"

namespace talvo::framework {

class MasterData : public Component {
 public:
  const MethodTable& Methods() const override;

  void AddProduct(int32_t product_id, const Variant& code, const Variant& description);
  void AddOffice(const std::string& office_description);
  void AddBusinessPartner(int32_t partner_id, const Variant& code);
  // The partner must be stored first.
  void AddAddress(int32_t address_id, int32_t partner_id, const Variant& code);
  // The partner must be stored first; code and locale may be left out.
  void AddPartnerUser(int32_t partner_id, const std::string& user_id, const Variant& user_code,
                      const Variant& locale_id);
  // A user of no partner (a buyer); code and locale may be left out.
  void AddUser(const std::string& user_id, const Variant& user_code, const Variant& locale_id);
  // A parameter of the tendering product (NordeUtility.Parameter).
  void SetParameter(const std::string& name, const Variant& value);
};

}  // namespace talvo::framework
