// The suite's master data kept in the contract database (schema version 3):
// products of the catalogue, offices, business partners with their
// addresses and users, and the named parameters of the tendering product.
//
// The substitutes of the outside components read it here: the referential
// checker (does a product, office, address... exist?), the parameter
// component, and later the user and partner components.  Talvo.MasterData
// writes it.  Every access goes through GetTalvoConnection, so inside a host
// transaction it sees the transaction's own uncommitted rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/values/variant.h"

namespace talvo::framework::master_data {

// One kind of master record and the column that identifies it.
enum class Entity { Product, Office, BusinessPartner, Address, User };

// Whether the record of `entity` whose key is `key` exists.  Numeric keys
// (product, partner, address) must convert to a 32-bit integer; text keys
// compare without regard to case.
bool Exists(Entity entity, const Variant& key);

// The text value of a parameter; nothing when it is not stored.
std::optional<std::string> Parameter(const std::string& name);

// Writers: each adds the record or replaces the one with the same key.
void PutProduct(int32_t product_id, const Variant& code, const Variant& description);
void PutOffice(const std::string& office_description);
void PutBusinessPartner(int32_t partner_id, const Variant& code);
// Fails when the partner is not stored.
void PutAddress(int32_t address_id, int32_t partner_id, const Variant& code);
// Fails when the partner is not stored.
void PutPartnerUser(int32_t partner_id, const std::string& user_id, const Variant& user_code,
                    const Variant& locale_id);
void PutParameter(const std::string& name, const Variant& value);
// A user of no partner (a buyer), with the code the ERP knows and a locale.
void PutUser(const std::string& user_id, const Variant& user_code, const Variant& locale_id);

// Readers of the partner and user components (MerexCommon.BusinessPartner,
// MerexCommon.User).  Each fails when the record is not stored; a stored
// NULL code reads as the empty text.
std::string PartnerCode(int32_t partner_id);
// The partner's first address (lowest identifier); 0 when it has none.
int32_t PartnerAddressId(int32_t partner_id);
std::string AddressCode(int32_t address_id);
std::string UserCode(const std::string& user_id);
// Nothing when the user has no locale stored.
std::optional<int32_t> UserLocale(const std::string& user_id);

}  // namespace talvo::framework::master_data
