// Raising alerts to subscribed receivers.
#include <algorithm>
#include <optional>

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/safe_array.h"
#include "general/alert/alert.h"
#include "general/alert/alert_arguments.h"
#include "general/alert/alert_connection.h"
#include "general/alert/alert_errors.h"
#include "general/alert/alert_rules.h"

namespace talvo::general {
namespace {

// Receivers asked about, and rows written, per statement: a thousand
// receivers cost a handful of round trips, not one each.
constexpr size_t kUsersPerStatement = 500;
constexpr size_t kRowsPerStatement = 250;

// One entry of the batch, checked and converted.
struct AlertEntry {
  std::string receiver;
  int32_t notification_type = 0;
  int32_t alert_type = 0;
  std::string document_header_id;
  Variant document_line_id;  // text or Null
  DateTime activation;
  Variant expiration;  // date or Null
  Variant sender;      // text or Null
  Variant subject;
  Variant body;
  Variant business_partner;  // whole number or Null
  Variant revision;          // whole number or Null
};

Variant OptionalText(const Variant& value) {
  if (value.IsNull() || value.IsEmpty()) return Variant::Null();
  return Variant(value.ToString());
}

Variant OptionalWholeNumber(const Variant& value, const std::string& what) {
  if (value.IsBlank()) return Variant::Null();
  return Variant(WholeNumberArgument(value, what));
}

AlertEntry CheckedEntry(const Dictionary::Entry& entry) {
  AlertEntry alert;
  alert.receiver = IdentifierArgument(entry.key, "A receiver of the alert batch");
  const std::string what = "The alert of '" + alert.receiver + "'";
  if (!entry.value.IsArray()) InvalidArgument(what + " is not an array");
  const SafeArray& values = entry.value.AsArray();
  if (values.Dimensions() != 1 || values.LBound() != 0 || values.UBound() < 10) {
    InvalidArgument(what + " does not have the eleven elements 0 to 10");
  }
  alert.notification_type = WholeNumberArgument(values.At(0), what + ": notification type");
  alert.alert_type = CheckedAlertType(WholeNumberArgument(values.At(1), what + ": alert type"));
  alert.document_header_id = IdentifierArgument(values.At(2), what + ": document header");
  alert.document_line_id = OptionalText(values.At(3));
  alert.activation = DateArgument(values.At(4), what + ": activation date");
  // A blank expiration (the empty text after trimming) means none.
  if (!values.At(5).IsBlank()) {
    alert.expiration = Variant(DateArgument(values.At(5), what + ": expiration date"));
  } else {
    alert.expiration = Variant::Null();
  }
  alert.sender = OptionalText(values.At(6));
  alert.subject = OptionalText(values.At(7));
  alert.body = OptionalText(values.At(8));
  alert.business_partner = OptionalWholeNumber(values.At(9), what + ": business partner");
  alert.revision = OptionalWholeNumber(values.At(10), what + ": revision");
  return alert;
}

// Every entry, checked before anything is written.  The subscription
// check asks for the first entry's notification and alert type, so a
// batch mixing types would hand receivers alerts of a type they never
// chose: refused.
std::vector<AlertEntry> CheckedBatch(const Dictionary& alerts) {
  std::vector<AlertEntry> entries;
  SafeArray receivers(0, alerts.Count() - 1);
  for (const Dictionary::Entry& entry : alerts.entries()) {
    entries.push_back(CheckedEntry(entry));
    receivers.At(static_cast<int32_t>(entries.size() - 1)) = Variant(entries.back().receiver);
    const AlertEntry& first = entries.front();
    if (entries.back().alert_type != first.alert_type ||
        entries.back().notification_type != first.notification_type) {
      InvalidArgument("the alert batch mixes notification or alert types ('" + first.receiver +
                      "' and '" + entries.back().receiver + "')");
    }
  }
  UserListArgument(Variant(std::move(receivers)), "The alert batch");  // blanks and repeats
  return entries;
}

// The row of one receiver, its notification type and status from the
// receiver's own flags; nothing for a receiver subscribed to neither (such
// a row would have no notification type: no page would show it, no mail
// send it and no expiry reach it).
std::optional<std::string> AlertRow(const AlertEntry& alert, const Variant& flags, DateTime now) {
  const SafeArray& web_mail = flags.AsArray();
  const bool web = web_mail.At(0).ToLong() == 1;
  const bool mail = web_mail.At(1).ToLong() == 1;
  if (!web && !mail) return std::nullopt;
  auto row = Dictionary::Create();
  const int32_t notification = web && mail ? ENotificationType::MAILANDWEBALERT
                               : web       ? ENotificationType::WEBALERT
                                           : ENotificationType::MailAlert;
  row->Add(Variant("NOTIFICATIONTYPE"), Variant(notification));
  row->Add(Variant("STATUS"),
           Variant(int32_t{web ? EAlertStatus::TOBEVIEWED : EAlertStatus::NotApplicable}));
  row->Add(Variant("ALERTTYPE"), Variant(alert.alert_type));
  row->Add(Variant("DOCUMENTHEADERID"), Variant(alert.document_header_id));
  row->Add(Variant("DOCUMENTLINEID"), alert.document_line_id);
  row->Add(Variant("ACTIVATIONDATE"), Variant(alert.activation));
  row->Add(Variant("EXPIRATIONDATE"), alert.expiration);
  row->Add(Variant("SENDERID"), alert.sender);
  row->Add(Variant("RECEIVERID"), Variant(alert.receiver));
  row->Add(Variant("GENERATIONDATE"), Variant(now));  // with its time of day
  row->Add(Variant("EXPIRED"), Variant(int32_t{0}));
  row->Add(Variant("MAILSENT"), Variant(int32_t{0}));
  row->Add(Variant("SUBJECT"), alert.subject);
  row->Add(Variant("BODY"), alert.body);
  row->Add(Variant("BUSINESSPARTNERID"), alert.business_partner);
  row->Add(Variant("REVISION"), alert.revision);
  return BuildInsertSql("ALERT", *row);
}

// Rows of identical column lists written as one multi-row INSERT per
// kRowsPerStatement rows.
void InsertRows(const std::vector<std::string>& inserts, db::Connection& connection) {
  for (size_t start = 0; start < inserts.size(); start += kRowsPerStatement) {
    const size_t end = std::min(inserts.size(), start + kRowsPerStatement);
    const std::string& first = inserts[start];
    const size_t values_at = first.find(" VALUES (");
    auto sql = NewTextAccumulator();
    sql->Add(first);
    for (size_t i = start + 1; i < end; ++i) {
      sql->Add("," + inserts[i].substr(values_at + 8));
    }
    connection.Execute(sql->Value());
  }
}

std::string FlagCondition(int32_t notification_type) {
  switch (notification_type) {
    case ENotificationType::WEBALERT:
      return " AND WEBALERT = 1";
    case ENotificationType::MailAlert:
      return " AND MAILALERT = 1";
    case ENotificationType::MAILANDWEBALERT:
      return " AND (WEBALERT = 1 OR MAILALERT = 1)";
    default:
      return std::string();
  }
}

}  // namespace

void Alert::RaiseAlerts(const DictionaryPtr& alerts) {
  Guard("TalvoGeneral.Alert.RaiseAlerts", [&] {
    if (!alerts) Raise(err::kObjectRequired, "Object required: the alert batch");
    if (alerts->Count() == 0) return;
    const std::vector<AlertEntry> entries = CheckedBatch(*alerts);

    AlertConnection connection;
    auto notifications = Dictionary::Create();
    SafeArray receivers(0, static_cast<int32_t>(entries.size()) - 1);
    for (size_t i = 0; i < entries.size(); ++i) {
      receivers.At(static_cast<int32_t>(i)) = Variant(entries[i].receiver);
    }
    IsUserSubscribedAlert(Variant(std::move(receivers)), entries.front().notification_type,
                          entries.front().alert_type, connection.get(), notifications);

    const DateTime now = Clock::Now();
    std::vector<std::string> inserts;
    for (const AlertEntry& alert : entries) {
      // Matched exactly as the subscription stores the user.
      const Variant receiver(alert.receiver);
      if (!notifications->Exists(receiver)) continue;
      if (auto insert = AlertRow(alert, notifications->Item(receiver), now)) {
        inserts.push_back(std::move(*insert));
      }
    }
    if (inserts.empty()) return;
    StatementGroup group(connection.get());
    InsertRows(inserts, *connection.get());
    group.Commit();
    VoteComplete();
  });
}

bool Alert::IsUserSubscribedAlert(const Variant& user_ids, int32_t notification_type,
                                  int32_t alert_type, const db::ConnectionPtr& given,
                                  const DictionaryPtr& notifications) {
  return Guard("TalvoGeneral.Alert.IsUserSubscribedAlert", [&] {
    const std::vector<std::string> users = UserListArgument(user_ids, "The user list");
    CheckedAlertType(alert_type);
    // Nobody asked about subscribes nobody (and no "IN ()" reaches the
    // database).
    if (users.empty()) return false;
    AlertConnection connection(given);
    bool subscribed = false;
    for (size_t start = 0; start < users.size(); start += kUsersPerStatement) {
      const size_t end = std::min(users.size(), start + kUsersPerStatement);
      auto sql = NewTextAccumulator();
      sql->Add("SELECT USERID,WEBALERT,MAILALERT FROM ALERTSSUBSCRIPTION WHERE USERID IN (");
      for (size_t i = start; i < end; ++i) {
        sql->Add((i > start ? "," : "") + db::SqlString(users[i]));
      }
      sql->Add(") AND ALERTTYPE = " + db::SqlLong(alert_type) + FlagCondition(notification_type));
      db::RecordsetPtr rows = connection->Open(sql->Value());
      for (; !rows->IsEOF(); rows->MoveNext()) {
        subscribed = true;
        if (!notifications) continue;
        notifications->Add(
            rows->Field("USERID"),
            Variant(SafeArray::FromList({Variant(rows->Field("WEBALERT").ToLong()),
                                         Variant(rows->Field("MAILALERT").ToLong())})));
      }
      CloseRecordset(rows);
    }
    return subscribed;
  });
}

}  // namespace talvo::general
