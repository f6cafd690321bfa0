// Merex.ReferentialChecker: the framework's cross-module reference checks.
//
// ReferenceExists answers whether the record that a referring table points
// to exists, from the master data of master_data_store.h.  Owners and the
// keys they are asked by:
//
//   "Ulmo.Product"                  PRODUCTID          (catalogue products)
//   "MerexCommon.User"              OFFICEDESCRIPTION  (offices)
//                                   USERID             (users)
//   "MerexCommon.BusinessPartner"   ADDRESSID          (partner addresses)
//                                   BUSINESSPARTNERID  (partners)
//
// Owners and key names compare without regard to case; the referring table
// is only named for the record.
//
// HasReferences answers whether anything in the suite still refers to a
// row, by asking every installed module that implements the framework's
// IReferentialIntegrity interface (its Exists with the table as the
// entity): this system's TalvoGeneral.RIChecker.  A module that is not
// registered is not installed and is not asked.  The suite's modules
// outside this system answer through the references they recorded in
// SUITEREFERENCE (table, key values joined by ",").  An owner or key not listed is a failure,
// never a silent "no": a check that cannot be made must not pass or block
// a write unnoticed.
#pragma once

#include "foundation/components/component.h"
#include "foundation/errors/failure.h"

namespace talvo::framework {

// "The referential checker cannot check ..." (owner or key not known).
constexpr int32_t kUnknownReference = err::kInvalidProcedureCall;

class ReferentialChecker : public Component {
 public:
  const MethodTable& Methods() const override;

  // True when the record of `owner` identified by the first of `key_names`
  // that the owner knows (value at the same index of `key_values`) exists.
  bool ReferenceExists(const std::string& owner, const std::string& referring_table,
                       const Variant& key_names, const Variant& key_values);

  // True when one of the modules refers to the row of `table` whose key
  // columns `key_names` hold `key_values`.
  bool HasReferences(const std::string& requester, const std::string& table,
                     const Variant& key_names, const Variant& key_values);
};

}  // namespace talvo::framework
