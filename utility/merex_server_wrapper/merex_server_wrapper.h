// TalvoUtility.MerexServerWrapper: the enterprise framework as the pages
// use it: the site's base address, a bound membership user, the installed
// languages and a connection to the framework's common database.
//
// The common database is the connection "MerexCommon" of the site
// configuration (of the application "MerexServer" when the configuration
// has one, else the top-level connection), with the timeouts
// "MerexCommonConnection_*" of section "CONNECTIONS".  Its table
// INSTALLEDLANGUAGE (LOCALEID, LANGUAGEDESCRIPTION) is read only here.
#pragma once

#include "foundation/components/component.h"
#include "foundation/data_access/connection.h"
#include "foundation/values/dictionary.h"

namespace talvo::utility {

class MerexServerWrapper : public Component {
 public:
  const MethodTable& Methods() const override;

  // "http://" + NONSECUREHOSTNAME when COMMONPARAMETERS/SSLMODE is "None"
  // in any case, else "https://" + SECUREHOSTNAME; then "/" + the
  // APPLICATIONDIRECTORY + "/".  Values are used as configured.
  std::string GetSiteUrl();
  // The membership user bound to `user_id`; fails when the directory does
  // not hold the user.
  ObjectPtr GetUserObject(const std::string& user_id);
  // LOCALEID (as text) to LANGUAGEDESCRIPTION, in description order.
  DictionaryPtr usrCreateLanguageChoice();

 private:
  db::ConnectionPtr getMerexCommonConnection();
};

}  // namespace talvo::utility
