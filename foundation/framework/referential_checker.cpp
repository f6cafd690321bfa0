/*
 * Answers two reference questions. ReferenceExists maps an owner and key name through the fixed
 * kReferences table to a master-data entity and looks the value up there. HasReferences asks each
 * registered checker module by name and then falls back to the SUITEREFERENCE table. Both compare
 * owners and key names upper case. An owner or key the table lacks throws kUnknownReference
 * instead of answering false.
 */
#include "foundation/framework/referential_checker.h"

#include <array>
#include <cctype>
#include <optional>

#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/framework/master_data_store.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::framework {
namespace {

// owner and key are stored upper case because callers' values are upper-cased before they are
// compared.
struct Reference {
  const char* owner;  // upper case
  const char* key;    // upper case
  master_data::Entity entity;
};

// An owner may appear with several keys; each owner and key pair maps to one entity.
constexpr std::array<Reference, 5> kReferences{{
    {"ULMO.PRODUCT", "PRODUCTID", master_data::Entity::Product},
    {"MEREXCOMMON.USER", "OFFICEDESCRIPTION", master_data::Entity::Office},
    {"MEREXCOMMON.USER", "USERID", master_data::Entity::User},
    {"MEREXCOMMON.BUSINESSPARTNER", "ADDRESSID", master_data::Entity::Address},
    {"MEREXCOMMON.BUSINESSPARTNER", "BUSINESSPARTNERID", master_data::Entity::BusinessPartner},
}};

// Being [[noreturn]] lets ReferenceExists end on a call to this function with no return statement.
[[noreturn]] void CannotCheck(const std::string& what) {
  throw Failure(kUnknownReference, "Merex.ReferentialChecker",
                "The referential checker cannot check " + what);
}

// Kept separate from EntityOf so an unknown owner fails with its own message before any key is
// looked at.
bool KnowsOwner(const std::string& owner) {
  for (const Reference& reference : kReferences) {
    if (owner == reference.owner) return true;
  }
  return false;
}

std::optional<master_data::Entity> EntityOf(const std::string& owner, const std::string& key) {
  for (const Reference& reference : kReferences) {
    if (owner == reference.owner && key == reference.key) return reference.entity;
  }
  return std::nullopt;
}

// The suite's modules outside this system record their references in
// SUITEREFERENCE: the referred table and the key values joined by ",".
bool ReferredFromSuite(const std::string& table, const Variant& key_values) {
  // Key values {42, NULL, "A"} give "42,,A": a NULL keeps its place as an empty piece so later
  // values stay at the same position.
  std::string key;
  const SafeArray& values = key_values.AsArray();
  for (int32_t i : values.Indexes()) {
    if (!key.empty()) key += ",";
    key += values.At(i).IsNull() ? std::string() : values.At(i).ToString();
  }
  return CheckIfExistsWithSql("SELECT 1 FROM SUITEREFERENCE WHERE REFERREDTABLE = " +
                              db::SqlString(table) + " AND KEYVALUE = " + db::SqlString(key));
}

}  // namespace

bool ReferentialChecker::ReferenceExists(const std::string& owner, const std::string&,
                                         const Variant& key_names, const Variant& key_values) {
  // Upper-casing makes "Ulmo.Product" and "ULMO.PRODUCT" the same owner.
  const std::string upper_owner = UpperCase(owner);
  if (!KnowsOwner(upper_owner)) CannotCheck("records of '" + owner + "'");
  const SafeArray& names = key_names.AsArray();
  const SafeArray& values = key_values.AsArray();
  // The first key name, in array order, that the owner knows decides the answer and later names
  // are not looked at. For Ulmo.Product with names {"REVISION", "productId"}, index 1 is checked
  // with the value at index 1.
  for (int32_t i : names.Indexes()) {
    const std::string name = UpperCase(names.At(i).ToString());
    if (auto entity = EntityOf(upper_owner, name)) {
      const Variant& value = values.At(i);
      // A NULL or empty key refers to nothing.
      if (value.IsBlank()) return false;
      return master_data::Exists(*entity, value);
    }
  }
  // Reached only when the owner is known but none of the given names is one of its keys.
  CannotCheck("records of '" + owner + "' by the keys given");
}

// The requester is accepted for the by-name signature and not used.
bool ReferentialChecker::HasReferences(const std::string&, const std::string& table,
                                       const Variant& key_names, const Variant& key_values) {
  // The modules implementing IReferentialIntegrity, by identifier.
  static const char* const kModules[] = {"TalvoGeneral.RIChecker"};
  for (const char* module : kModules) {
    // Modules not in the registry are skipped before GetComponent is called.
    if (!ComponentRegistry::Instance().Has(module)) continue;
    ObjectPtr checker = GetComponent(module);
    // The first module that answers true ends the search; SUITEREFERENCE is queried only when all
    // of them answer false.
    if (CallByName(checker, "Exists", {Variant(table), key_names, key_values}).ToBool()) {
      return true;
    }
  }
  return ReferredFromSuite(table, key_values);
}

const MethodTable& ReferentialChecker::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<ReferentialChecker>(
        "ReferenceExists", 4, {"owner", "referringTable", "keyNames", "keyValues"},
        [](ReferentialChecker& self, Arguments& a) {
          return Variant(self.ReferenceExists(a[0].ToString(), a[1].ToString(), a[2], a[3]));
        });
    t.Add<ReferentialChecker>(
        "HasReferences", 4, {"requester", "table", "keyNames", "keyValues"},
        [](ReferentialChecker& self, Arguments& a) {
          return Variant(self.HasReferences(a[0].ToString(), a[1].ToString(), a[2], a[3]));
        });
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
