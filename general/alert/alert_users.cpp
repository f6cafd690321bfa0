/*
 * Decides whether a user identifier names a known user. It first asks the referential checker
 * whether the user master holds the identifier. Only on a site where the configuration reports the
 * membership application does it fall back to looking up the user object. RequireKnownUser turns a
 * negative answer into kInvalidAlertArgument.
 */
#include "general/alert/alert_users.h"

#include "foundation/components/component_host.h"
#include "foundation/components/general.h"
#include "foundation/values/safe_array.h"
#include "general/alert/alert_errors.h"

namespace talvo::general {

bool IsKnownUser(const std::string& user_id) {
  ObjectPtr checker = GetComponent("Merex.ReferentialChecker");
  if (CallByName(checker, "ReferenceExists",
                 {Variant("MerexCommon.User"), Variant("ALERTSSUBSCRIPTION"),
                  Variant(SafeArray::FromList({Variant("USERID")})),
                  Variant(SafeArray::FromList({Variant(user_id)}))})
          .ToBool()) {
    return true;
  }
  // The membership directory is the tendering product's: a site without
  // it has only the user master.
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  // Without that application there is no second source, so a user the master does not hold is
  // unknown.
  if (!CallByName(configuration, "HasApplication", {Variant("Norde")}).ToBool()) return false;
  // A null user object means the membership directory does not know the identifier either.
  return GetUserObject(user_id) != nullptr;
}

void RequireKnownUser(const std::string& user_id) {
  if (!IsKnownUser(user_id)) InvalidArgument("the user '" + user_id + "' does not exist");
}

}  // namespace talvo::general
