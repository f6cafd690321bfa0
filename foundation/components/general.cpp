/*
 * Finds a membership user object through the site configuration and maps two integer codes to
 * fixed texts. GetUserObject reads one site's configuration file and takes the script account from
 * its MEMBERSHIP section. It then binds a directly created user object with that account.
 */
#include "foundation/components/general.h"

#include "foundation/components/component_host.h"
#include "foundation/errors/error_handler.h"
#include "foundation/values/dictionary.h"

namespace talvo {

ObjectPtr GetUserObject(const std::string& user_id) {
  ObjectPtr user;
  try {
    ObjectPtr configuration = GetComponent("Merex.Configuration");
    DictionaryPtr sites = CallByName(configuration, "GetSites", {Variant("Norde")}).AsDictionary();
    // Only the site under key "1" is used, and its ConfigDir locates the file that LoadSiteFile
    // reads.
    ObjectPtr site = sites->Item(Variant("1")).AsObject();
    std::string config_dir = CallByName(site, "ConfigDir").ToString();
    std::string site_file = config_dir + "\\siteConfiguration.xml";
    CallByName(configuration, "LoadSiteFile", {Variant(site_file)});
    std::string script_user =
        CallByName(configuration, "GetValue", {Variant("MEMBERSHIP"), Variant("MemScriptUser")})
            .ToString();
    std::string script_code =
        CallByName(configuration, "GetValue", {Variant("MEMBERSHIP"), Variant("MemScriptCode")})
            .ToString();
    std::string ldap_root =
        CallByName(configuration, "GetValue", {Variant("MEMBERSHIP"), Variant("LDAPRoot")})
            .ToString();
    // With script_user "cn=svc" and ldap_root "dc=x" the bind name is "cn=svc,dc=x"; an empty root
    // leaves the bare script user.
    std::string bind_name = ldap_root.empty() ? script_user : script_user + "," + ldap_root;
    // Created directly: the membership object never joins a transaction.
    user = CreateDirect("MerexMembership.User");
    CallByName(user, "setServerInfo", {Variant(site_file)});
    try {
      // Only a failing bind is swallowed here, so an unknown user gives null while configuration
      // failures reach the outer handler.
      CallByName(user, "BindAs", {Variant(user_id), Variant(bind_name), Variant(script_code)});
    } catch (...) {
      return nullptr;  // an unknown user is no failure: no object
    }
    return user;
  } catch (...) {
    // Every failure before the bind ends here and is reported with the user id.
    RaiseError("TalvoUtilities.GetUserObject", "User Object could not be loaded for user : " +
                                                   user_id + ". Check if this user exists!!");
    throw;
  }
}

std::string GetFileStorageString(int32_t file_storage) {
  switch (file_storage) {
    case 0:
      return "APPLICATION";
    case 1:
      return "USERDATA";
    // Any other code, such as 2, gives an empty string rather than a failure.
    default:
      return std::string();
  }
}

std::string GetObjectTypeString(int32_t document_type) {
  switch (document_type) {
    case 1:
      return "RFQ";
    case 2:
      return "Quotation";
    case 6:
      return "Contract";
    // Codes without a case, such as 3, give an empty string.
    default:
      return std::string();
  }
}

}  // namespace talvo
