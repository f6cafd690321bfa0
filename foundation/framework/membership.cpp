/*
 * Binds one user of an XML site file and answers questions about that user. SetServerInfo records
 * the file path and drops any binding. BindAs loads the file, checks the bind name and code
 * against the MEMBERSHIP section, then copies the matching user element's attributes and its
 * comma-separated type numbers into the object. IsUserType and Property read only that copied
 * state and throw unless the last BindAs succeeded. Methods exposes the same operations to callers
 * that call by name.
 */
#include "foundation/framework/membership.h"

#include <pugixml.hpp>
#include <sstream>

#include "foundation/errors/failure.h"
#include "foundation/framework/paths.h"

namespace talvo::framework {
namespace {

constexpr int32_t kBindFailed = err::kUserErrorBase + 0x310;
constexpr int32_t kNotBound = err::kUserErrorBase + 0x311;

// Looks through every section named exactly "MEMBERSHIP" and returns the text of the first value
// with this key; a missing key gives an empty string, the same as an empty value.
std::string MembershipValue(const pugi::xml_node& root, const char* key) {
  for (pugi::xml_node section : root.children("section")) {
    if (std::string(section.attribute("name").as_string()) != "MEMBERSHIP") continue;
    for (pugi::xml_node value : section.children("value")) {
      if (std::string(value.attribute("key").as_string()) == key) return value.text().as_string();
    }
  }
  return std::string();
}

}  // namespace

void MembershipUser::SetServerInfo(const std::string& site_file) {
  site_file_ = NativePath(site_file);
  // The cached attributes and types came from the old file, so any earlier bind stops counting and
  // reads fail until BindAs runs again.
  bound_ = false;
}

void MembershipUser::BindAs(const std::string& user_id, const std::string& bind_name,
                            const std::string& code) {
  // Reset first, so a throw anywhere below leaves the object unbound instead of still answering
  // for the previous user.
  bound_ = false;
  pugi::xml_document document;
  if (!document.load_file(site_file_.c_str())) {
    throw Failure(kBindFailed, "MerexMembership.User",
                  "The membership directory '" + site_file_ + "' cannot be read");
  }
  pugi::xml_node root = document.document_element();
  std::string expected_bind = MembershipValue(root, "MemScriptUser");
  std::string ldap_root = MembershipValue(root, "LDAPRoot");
  // With MemScriptUser "cn=script" and LDAPRoot "o=talvo" the caller must pass
  // "cn=script,o=talvo"; with no root the bind name must equal MemScriptUser alone.
  if (!ldap_root.empty()) expected_bind += "," + ldap_root;
  if (bind_name != expected_bind || code != MembershipValue(root, "MemScriptCode")) {
    throw Failure(kBindFailed, "MerexMembership.User",
                  "Invalid credentials for the directory bind");
  }
  // Only the first directory element is searched, and the first user whose id attribute equals
  // user_id is taken.
  pugi::xml_node user =
      root.child("directory").find_child_by_attribute("user", "id", user_id.c_str());
  if (!user) {
    throw Failure(kBindFailed, "MerexMembership.User",
                  "The user '" + user_id + "' does not exist in the directory");
  }
  attributes_.clear();
  types_.clear();
  // Every attribute is copied, including id and types, so Property("UserID") reads the id
  // attribute.
  for (pugi::xml_attribute attribute : user.attributes()) {
    attributes_[attribute.name()] = attribute.value();
  }
  std::stringstream types(user.attribute("types").as_string());
  std::string type;
  // "2,,5" gives {2, 5}, since empty pieces are skipped; a piece std::stoi cannot parse throws
  // before bound_ is set.
  while (std::getline(types, type, ',')) {
    if (!type.empty()) types_.insert(std::stoi(type));
  }
  bound_ = true;
}

void MembershipUser::RequireBound(const std::string& what) const {
  if (!bound_) {
    throw Failure(kNotBound, "MerexMembership.User", what + " needs a user bound with BindAs");
  }
}

bool MembershipUser::IsUserType(int32_t type) const {
  RequireBound("IsUserType");
  return types_.count(type) != 0;
}

Variant MembershipUser::Property(const std::string& name) const {
  // The property name serves as the operation name in the not-bound message. This check runs
  // before the lookup, so an unbound object fails the same way for any name.
  RequireBound(name);
  static const std::map<std::string, std::pair<std::string, bool>> kProperties = {
      {"MailAddress", {"mail", false}},
      {"LocaleID", {"localeId", true}},
      {"LocaleNumber", {"localeNumber", true}},
      {"GivenName", {"givenName", false}},
      {"FamilyName", {"familyName", false}},
      {"EmployeeNumber", {"employeeNumber", false}},
      {"UserID", {"id", false}}};
  const auto& [attribute, numeric] = kProperties.at(name);
  auto found = attributes_.find(attribute);
  std::string value = found == attributes_.end() ? std::string() : found->second;
  // Numeric properties give 0 when the attribute is absent or empty; localeId="1033" gives 1033.
  // Text properties give "" when absent.
  if (numeric) return value.empty() ? Variant(int32_t{0}) : Variant(int32_t{std::stoi(value)});
  return Variant(value);
}

const MethodTable& MembershipUser::Methods() const {
  // Built once on first use and shared by every instance.
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<MembershipUser>("setServerInfo", 1, {"siteFile"}, [](MembershipUser& self, Arguments& a) {
      self.SetServerInfo(a[0].ToString());
      return Variant();
    });
    t.Add<MembershipUser>("BindAs", 3, {"userId", "bindName", "code"},
                          [](MembershipUser& self, Arguments& a) {
                            self.BindAs(a[0].ToString(), a[1].ToString(), a[2].ToString());
                            return Variant();
                          });
    t.Add<MembershipUser>("IsUserType", 1, {"type"}, [](MembershipUser& self, Arguments& a) {
      return Variant(self.IsUserType(a[0].ToLong()));
    });
    // Each name becomes a zero-argument method that forwards to Property with that name, so this
    // list must match the keys of kProperties or the at() lookup throws.
    for (const char* name : {"MailAddress", "LocaleID", "LocaleNumber", "GivenName", "FamilyName",
                             "EmployeeNumber", "UserID"}) {
      t.Add<MembershipUser>(name, 0, {},
                            [name = std::string(name)](MembershipUser& self, Arguments&) {
                              return self.Property(name);
                            });
    }
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
