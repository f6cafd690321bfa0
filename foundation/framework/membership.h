// MerexMembership.User: a user of the membership directory.
//
// The directory is the <directory> element of the site file given to
// setServerInfo:
//
//   <siteConfiguration>
//     <section name="MEMBERSHIP">
//       <value key="MemScriptUser">cn=script</value>
//       <value key="MemScriptCode">secret</value>
//       <value key="LDAPRoot">o=talvo</value>
//     </section>
//     <directory>
//       <user id="jdoe" mail="jdoe@example.org" localeId="1033" localeNumber="1"
//             givenName="Jane" familyName="Doe" employeeNumber="E17" types="2"/>
//     </directory>
//   </siteConfiguration>
//
// BindAs succeeds only for a user the directory holds, bound with the
// site's script account (the bind name and code of MEMBERSHIP).
#pragma once

#include <map>
#include <set>

#include "foundation/components/component.h"

namespace talvo::framework {

class MembershipUser : public Component {
 public:
  const MethodTable& Methods() const override;

  void SetServerInfo(const std::string& site_file);
  void BindAs(const std::string& user_id, const std::string& bind_name, const std::string& code);
  bool IsUserType(int32_t type) const;
  Variant Property(const std::string& name) const;

 private:
  void RequireBound(const std::string& what) const;
  std::string site_file_;
  bool bound_ = false;
  std::map<std::string, std::string> attributes_;
  std::set<int32_t> types_;
};

}  // namespace talvo::framework
