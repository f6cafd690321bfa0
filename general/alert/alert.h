// TalvoGeneral.Alert: alerts to users and their subscriptions.
//
// An alert is a row of ALERT telling one receiver that something happened to
// a document; users choose per alert type whether they want it on their web
// page, by mail, or both (ALERTSSUBSCRIPTION).  Other components raise
// alerts by handing RaiseAlerts a batch of receivers; only subscribed
// receivers get a row.
//
// The class supports transactions: created with GetComponent from a
// component that runs in a transaction, its statements are part of that
// transaction, so an alert raised inside a failed operation rolls back with
// it.  Called outside any transaction, each method that writes more than one
// statement wraps them in a database transaction of its own connection, so
// that a failure never leaves half of a batch written.
//
// Every method opens its own connection unless the caller passes one, and
// closes only the one it opened.  Its failures are reported as
// "TalvoGeneral.Alert.<Method>".  Arguments are checked before anything is
// written: unknown alert or document types, blank or repeated receivers,
// texts that are no date and column names ALERT does not have fail with
// "Invalid procedure call or argument" and a text naming the fault.
#pragma once

#include "foundation/components/component.h"
#include "foundation/data_access/connection.h"
#include "foundation/values/dictionary.h"

namespace talvo::general {

class Alert : public Component {
 public:
  const MethodTable& Methods() const override;

  // Raising and subscriptions.

  // `alerts`: receiver user id -> eleven-element array (requested
  // notification type, alert type, document header id, document line id,
  // activation date, expiration date or blank, sender, subject, body,
  // business partner id, revision).  The first entry's notification and
  // alert types select the subscribed receivers; each row's notification
  // type and status come from the receiver's own flags.  Receivers
  // subscribed to neither web nor mail get no row.  All rows are written
  // with one statement per few hundred receivers.
  void RaiseAlerts(const DictionaryPtr& alerts);

  // Whether any of `user_ids` subscribes to `alert_type` in the way
  // `notification_type` asks (1 web, 2 mail, 3 either; any other value:
  // every row of the type).  `notifications`, when given, receives user id
  // -> (web flag, mail flag).  An empty user list subscribes nobody.
  bool IsUserSubscribedAlert(const Variant& user_ids, int32_t notification_type, int32_t alert_type,
                             const db::ConnectionPtr& connection = nullptr,
                             const DictionaryPtr& notifications = nullptr);

  // Alert type -> (web flag, mail flag); null when the user has no row.
  DictionaryPtr GetAlertsSubscriptionsForUser(const std::string& user_id);

  // Replaces every subscription of the user by `authorisations` completed
  // for `user_role` (see InsertAuthorisations): both steps in one
  // transaction, after every entry was checked.
  void InsertOrUpdateAuthorisations(const std::string& user_id, const DictionaryPtr& authorisations,
                                    int32_t user_role = 0);

  // New flags for subscription rows the user has; types without a row are
  // left alone.
  void BatchUpdateAuthorisations(const std::string& user_id, const DictionaryPtr& authorisations,
                                 const db::ConnectionPtr& connection = nullptr);

  // Writes one subscription row per alert type of `authorisations`, which
  // the call first completes in place: a buyer (2) ends with a row for each
  // of the 28 types, a supplier (3) with (0, 0) rows for the twenty
  // buyer-only types; other roles write the dictionary as passed.
  void InsertAuthorisations(const std::string& user_id, const DictionaryPtr& authorisations,
                            int32_t user_role, const db::ConnectionPtr& connection = nullptr);

  // Deletes the user's alerts and subscriptions.
  void DeleteSubscriptions(const std::string& user_id);

  // Lifecycle and web alerts.

  // Deletes every expired alert.
  void BatchDeleteExpiredAlerts();

  // The user's web alerts shown now, newest first, at most
  // `number_of_records` when given: a record set detached from the database.
  Variant GetWebAlertsForUser(const std::string& user_id,
                              const Variant& number_of_records = Variant::Missing());

  // Expires (and, with `expire_alert` false, also marks viewed) one alert
  // (`alert_id`) or the unexpired alerts of a document header narrowed by
  // the other arguments that are given.
  void SetExpiryFlagAndStatus(bool expire_alert, const Variant& alert_id, const Variant& user_id,
                              const Variant& alert_type, const Variant& document_header_id,
                              const Variant& document_line_id, const Variant& revision_id,
                              const Variant& business_partner, const Variant& document_type,
                              const Variant& activation_date);

  // Expires the alerts of the given documents (see the comment in the
  // definition on which elements are read).
  void ExpireAlertsforMultipleDocuments(const Variant& document_header_ids, int32_t document_type);

  // Expires alerts whose time has passed or whose mail is done.
  void ExpireAlerts();

  void UpdateStatus(int32_t alerter_id, int32_t status);

  // Column -> value of one alert: every column but ALERTERID, or the
  // columns named in `fields`.
  DictionaryPtr GetAlertDetails(int32_t alerter_id, const Variant& fields = Variant::Missing());

  // Ends the pending RFQ reminders of a business partner for a document.
  void SetExpiryFlagForReminder(int32_t business_partner_id, const std::string& document_header_id,
                                const Variant& document_line_id = Variant::Missing());

  // Mail.

  // Mails every pending mail alert (mail wanted, not expired, not mailed,
  // active now and not past its expiration) to its receiver, composed in
  // the receiver's language when the raiser wrote no subject or body, and
  // marks each as mailed once the mail server accepted it.  An alert that
  // cannot be mailed (unknown user, no mail address, refused by the
  // server...) is logged and stays pending for the next run; the others go
  // on.
  void SendMailAlerts();

  // Mails `body` with the files of `file_paths` (an array of paths inside
  // the site's attachment folders) from `sender` (blank: the site's
  // "ORIGINATINGEMAIL") to `receiver`; nothing when `receiver` is blank.
  void SendMail(const std::string& receiver, const std::string& sender, const std::string& subject,
                const std::string& body, const Variant& file_paths = Variant::Missing());

  // The text of `label_code` in `locale`; the code itself when there is
  // none, the empty text for an empty code.
  std::string GetI18NText(const std::string& label_code, int32_t locale);

 private:
  // SendMail's work, failing without logging (a failing alert of a run is
  // logged once, by the run).
  void DeliverMail(const std::string& receiver, const std::string& sender,
                   const std::string& subject, const std::string& body, const Variant& file_paths);
  void UpdateMailSentFlag(int32_t alerter_id);
};

}  // namespace talvo::general
