// The by-name interface of TalvoGeneral.Alert, in interface order.
#include "foundation/data_access/connection.h"
#include "general/alert/alert.h"

namespace talvo::general {
namespace {

using Args = Arguments;

// An optional connection argument: null when left out or Nothing.
db::ConnectionPtr OptionalConnection(const Args::Argument& value) {
  // A left-out, Null or Empty value, or an object reference to nothing, means no connection. The
  // method then opens its own through AlertConnection. Any other value that does not cast to
  // db::Connection raises a type mismatch.
  const Variant& given = value;
  if (given.IsMissing() || given.IsNull() || given.IsEmpty()) return nullptr;
  if (given.IsObject() && !given.AsObject()) return nullptr;
  auto connection = std::dynamic_pointer_cast<db::Connection>(given.AsObject());
  if (!connection) Raise(err::kTypeMismatch, "Type mismatch: not a connection");
  return connection;
}

// Left out, Null or Empty yields a null dictionary. IsUserSubscribedAlert then records nothing.
DictionaryPtr OptionalDictionary(const Args::Argument& value) {
  const Variant& given = value;
  if (given.IsMissing() || given.IsNull() || given.IsEmpty()) return nullptr;
  return value.AsDictionary();
}

}  // namespace

const MethodTable& Alert::Methods() const {
  // Built once, on first use, and shared by every Alert. In each entry the number is at most the
  // count of names, and the arguments past it are those the lambdas treat as possibly missing.
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Alert>("BatchDeleteExpiredAlerts", 0, {}, [](Alert& self, Args&) {
      self.BatchDeleteExpiredAlerts();
      return Variant();
    });
    t.Add<Alert>("GetAlertsSubscriptionsForUser", 1, {"userId"}, [](Alert& self, Args& a) {
      DictionaryPtr subscriptions = self.GetAlertsSubscriptionsForUser(a[0].ToString());
      // A null dictionary reaches by-name callers as Null.
      return subscriptions ? Variant(subscriptions) : Variant::Null();
    });
    t.Add<Alert>("InsertOrUpdateAuthorisations", 2, {"userId", ByRef("authorisations"), "userRole"},
                 [](Alert& self, Args& a) {
                   // A left-out userRole becomes 0.
                   self.InsertOrUpdateAuthorisations(a[0].ToString(), a[1].AsDictionary(),
                                                     a[2].IsMissing() ? 0 : a[2].ToLong());
                   return Variant();
                 });
    t.Add<Alert>("BatchUpdateAuthorisations", 2, {"userId", "authorisations", "connection"},
                 [](Alert& self, Args& a) {
                   self.BatchUpdateAuthorisations(a[0].ToString(), a[1].AsDictionary(),
                                                  OptionalConnection(a[2]));
                   return Variant();
                 });
    t.Add<Alert>("InsertAuthorisations", 3,
                 {"userId", ByRef("authorisations"), "userRole", "connection"},
                 [](Alert& self, Args& a) {
                   self.InsertAuthorisations(a[0].ToString(), a[1].AsDictionary(), a[2].ToLong(),
                                             OptionalConnection(a[3]));
                   return Variant();
                 });
    t.Add<Alert>("GetWebAlertsForUser", 1, {"userId", "numberOfRecords"}, [](Alert& self, Args& a) {
      // numberOfRecords is passed raw, so a left-out value means no limit.
      return self.GetWebAlertsForUser(a[0].ToString(), a[1]);
    });
    t.Add<Alert>("IsUserSubscribedAlert", 3,
                 {"userIds", "notificationType", "alertType", "connection", ByRef("notifications")},
                 [](Alert& self, Args& a) {
                   // userIds is passed raw for the user-list checks. When a notifications
                   // dictionary is given, it is filled in place with each subscribed user's web
                   // and mail flags.
                   return Variant(self.IsUserSubscribedAlert(a[0], a[1].ToLong(), a[2].ToLong(),
                                                             OptionalConnection(a[3]),
                                                             OptionalDictionary(a[4])));
                 });
    t.Add<Alert>(
        "SetExpiryFlagAndStatus", 1,
        {"expireAlert", "alertId", "userId", "alertType", "documentHeaderId", "documentLineId",
         "revisionId", "businessPartner", "documentType", "activationDate"},
        [](Alert& self, Args& a) {
          // All arguments but expireAlert are passed raw, so the method can tell which were left
          // out.
          self.SetExpiryFlagAndStatus(a[0].ToBool(), a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                      a[9]);
          return Variant();
        });
    t.Add<Alert>("ExpireAlertsforMultipleDocuments", 2, {"documentHeaderIds", "documentType"},
                 [](Alert& self, Args& a) {
                   // The array is passed raw and checked inside the method.
                   self.ExpireAlertsforMultipleDocuments(a[0], a[1].ToLong());
                   return Variant();
                 });
    t.Add<Alert>("ExpireAlerts", 0, {}, [](Alert& self, Args&) {
      self.ExpireAlerts();
      return Variant();
    });
    t.Add<Alert>("UpdateStatus", 2, {"alerterId", "status"}, [](Alert& self, Args& a) {
      self.UpdateStatus(a[0].ToLong(), a[1].ToLong());
      return Variant();
    });
    t.Add<Alert>("GetAlertDetails", 1, {"alerterId", "fields"}, [](Alert& self, Args& a) {
      // fields is passed raw. Left out, it yields the full detail dictionary.
      return Variant(self.GetAlertDetails(a[0].ToLong(), a[1]));
    });
    t.Add<Alert>("RaiseAlerts", 1, {"alerts"}, [](Alert& self, Args& a) {
      // A null dictionary raises "Object required" inside RaiseAlerts.
      self.RaiseAlerts(a[0].AsDictionary());
      return Variant();
    });
    t.Add<Alert>("SendMailAlerts", 0, {}, [](Alert& self, Args&) {
      self.SendMailAlerts();
      return Variant();
    });
    t.Add<Alert>("SendMail", 4, {"receiverId", "senderId", "subject", "body", "filePaths"},
                 [](Alert& self, Args& a) {
                   // filePaths is passed raw, so it may be left out.
                   self.SendMail(a[0].ToString(), a[1].ToString(), a[2].ToString(), a[3].ToString(),
                                 a[4]);
                   return Variant();
                 });
    t.Add<Alert>("DeleteSubscriptions", 1, {"userId"}, [](Alert& self, Args& a) {
      self.DeleteSubscriptions(a[0].ToString());
      return Variant();
    });
    t.Add<Alert>("GetI18NText", 2, {"labelCode", "locale"}, [](Alert& self, Args& a) {
      return Variant(self.GetI18NText(a[0].ToString(), a[1].ToLong()));
    });
    t.Add<Alert>("SetExpiryFlagForReminder", 2,
                 {"businessPartnerId", "documentHeaderId", "documentLineId"},
                 [](Alert& self, Args& a) {
                   // documentLineId is passed raw. Left out, it does not narrow the update.
                   self.SetExpiryFlagForReminder(a[0].ToLong(), a[1].ToString(), a[2]);
                   return Variant();
                 });
    return t;
  }();
  return table;
}

}  // namespace talvo::general
