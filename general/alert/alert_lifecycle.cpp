// The life of an alert after it was raised: the web list, status, expiry
// and purge.
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/schema/schema.h"
#include "foundation/values/safe_array.h"
#include "general/alert/alert.h"
#include "general/alert/alert_arguments.h"
#include "general/alert/alert_connection.h"
#include "general/alert/alert_errors.h"
#include "general/alert/alert_rules.h"

namespace talvo::general {
namespace {

// An argument counts as given unless it was left out. A Null or Empty value still counts as given
// and goes on to the argument checks.
bool Given(const Variant& value) {
  return !value.IsMissing();
}

// Looks for a row of ALERT whose ALERTERID equals the id, on the caller's connection, so the check
// and the update that follows share one connection. If there is no such row, it raises
// kAlertDoesNotExist.
void RequireAlert(int32_t alerter_id, const db::ConnectionPtr& connection) {
  if (!CheckIfExistsInTable("ALERT", SafeArray::FromList({Variant("ALERTERID")}),
                            SafeArray::FromList({Variant(alerter_id)}),
                            SafeArray::FromList({Variant(false)}), connection)) {
    Raise(kAlertDoesNotExist, "Alert does not exist");
  }
}

// A column of ALERT named by a caller; anything else never reaches the SQL.
std::string AlertColumn(const Variant& name) {
  // The name is checked as a column name first, then the schema must know it as a column of ALERT.
  // Only then is the text returned to be spliced into a SELECT list.
  const std::string column = db::CheckedColumnName(name);
  if (!schema::ColumnKind("ALERT", column)) {
    InvalidArgument("'" + column + "' is not a column of ALERT");
  }
  return column;
}

// The columns of the full detail dictionary, in its order (the identity
// is the caller's own argument).
constexpr const char* kDetailColumns[] = {
    "NOTIFICATIONTYPE", "ALERTTYPE",      "DOCUMENTHEADERID",  "DOCUMENTLINEID",
    "GENERATIONDATE",   "ACTIVATIONDATE", "EXPIRATIONDATE",    "STATUS",
    "EXPIRED",          "RECEIVERID",     "SENDERID",          "MAILSENT",
    "SUBJECT",          "BODY",           "BUSINESSPARTNERID", "REVISION"};

}  // namespace

// Removes only rows already flagged EXPIRED = 1, whatever their dates. A row past its expiration
// date stays until ExpireAlerts has flagged it.
void Alert::BatchDeleteExpiredAlerts() {
  Guard("TalvoGeneral.Alert.BatchDeleteExpiredAlerts", [&] {
    AlertConnection connection;
    connection->Execute("DELETE FROM ALERT WHERE EXPIRED = 1");
  });
}

Variant Alert::GetWebAlertsForUser(const std::string& user_id, const Variant& number_of_records) {
  return Guard("TalvoGeneral.Alert.GetWebAlertsForUser", [&] {
    int32_t limit = 0;  // every row
    // A given number of records must be a whole number and not negative. A given 0 keeps the
    // default of no limit.
    if (Given(number_of_records)) {
      limit = WholeNumberArgument(number_of_records, "The number of records");
      if (limit < 0) InvalidArgument("the number of records is negative");
    }
    // One timestamp serves both date conditions, so activation and expiration are tested against
    // the same instant.
    const std::string now = db::SqlDate(Clock::Now());
    auto sql = NewTextAccumulator();
    sql->Add("SELECT ALERT.ALERTTYPE,DOCUMENTHEADERID,DOCUMENTLINEID,REVISION,GENERATIONDATE");
    sql->Add(" FROM ALERT,ALERTSSUBSCRIPTION WHERE ALERTSSUBSCRIPTION.USERID =" +
             db::SqlString(user_id));
    sql->Add(" AND ALERT.RECEIVERID = ALERTSSUBSCRIPTION.USERID");
    sql->Add(" AND ALERT.ALERTTYPE = ALERTSSUBSCRIPTION.ALERTTYPE");
    sql->Add(" AND WEBALERT = 1 AND EXPIRED = 0 AND ACTIVATIONDATE <=" + now);
    sql->Add(" AND (EXPIRATIONDATE >=" + now + " OR EXPIRATIONDATE IS NULL)");
    // Only alerts still to be viewed, with a notification type that includes the web, are listed.
    // A mail-only alert never appears here, even for a user subscribed to web alerts of its type.
    sql->Add(" AND STATUS = " + db::SqlLong(EAlertStatus::TOBEVIEWED));
    sql->Add(" AND (NOTIFICATIONTYPE = " + db::SqlLong(ENotificationType::WEBALERT) +
             " OR NOTIFICATIONTYPE = " + db::SqlLong(ENotificationType::MAILANDWEBALERT) + ")");
    // Newest first, so a limit keeps the most recent alerts. Alerts generated at the same instant
    // are ordered by document header, descending.
    sql->Add(" ORDER BY GENERATIONDATE DESC,DOCUMENTHEADERID DESC");
    AlertConnection connection;
    db::RecordsetPtr alerts =
        connection->Open(sql->Value(), db::CursorType::ForwardOnly, db::LockType::ReadOnly, limit);
    // Detaching before the own connection is closed lets the returned recordset outlive the
    // connection this method opened.
    alerts->Detach();
    connection.Close();
    return Variant(alerts);
  });
}

void Alert::SetExpiryFlagAndStatus(bool expire_alert, const Variant& alert_id,
                                   const Variant& user_id, const Variant& alert_type,
                                   const Variant& document_header_id,
                                   const Variant& document_line_id, const Variant& revision_id,
                                   const Variant& business_partner, const Variant& document_type,
                                   const Variant& activation_date) {
  // Every selected row gets EXPIRED = 1. When expire_alert is false, STATUS also becomes Viewed.
  // So false marks alerts as seen and expires them, and true only expires them.
  Guard("TalvoGeneral.Alert.SetExpiryFlagAndStatus", [&] {
    auto sql = NewTextAccumulator();
    if (Given(alert_id)) {
      // One alert; the other selections do not apply.
      sql->Add("SELECT EXPIRED,STATUS FROM ALERT WHERE ALERTERID = " +
               db::SqlLong(WholeNumberArgument(alert_id, "The alert")));
    } else {
      // Without an alert id a document header is required, so no call can select every alert at
      // once.
      if (!Given(document_header_id)) {
        InvalidArgument("neither an alert nor a document header is given");
      }
      // Here only unexpired rows are selected, while an alert chosen by id is selected whatever
      // its EXPIRED value. Each further given argument narrows the selection with one more AND.
      sql->Add("SELECT EXPIRED,STATUS FROM ALERT WHERE EXPIRED = 0 AND DOCUMENTHEADERID = " +
               db::SqlString(IdentifierArgument(document_header_id, "The document header")));
      if (Given(alert_type)) {
        sql->Add(" AND ALERTTYPE = " +
                 db::SqlLong(CheckedAlertType(WholeNumberArgument(alert_type, "The alert type"))));
      }
      if (Given(document_line_id)) {
        sql->Add(" AND DOCUMENTLINEID = " +
                 db::SqlString(IdentifierArgument(document_line_id, "The document line")));
      }
      if (Given(user_id)) {
        sql->Add(" AND RECEIVERID = " + db::SqlString(IdentifierArgument(user_id, "The user")));
      }
      if (Given(revision_id)) {
        sql->Add(" AND REVISION = " +
                 db::SqlLong(WholeNumberArgument(revision_id, "The revision")));
      }
      if (Given(business_partner)) {
        sql->Add(" AND BUSINESSPARTNERID = " +
                 db::SqlLong(WholeNumberArgument(business_partner, "The business partner")));
      }
      if (Given(document_type)) {
        sql->Add(AlertTypeCondition(WholeNumberArgument(document_type, "The document type")));
      }
      if (Given(activation_date)) {
        // Only alerts already active at the given activation date are reached.
        sql->Add(" AND ACTIVATIONDATE <= " +
                 db::SqlDate(DateArgument(activation_date, "The activation date")));
      }
    }
    AlertConnection connection;
    db::RecordsetPtr alerts =
        connection->Open(sql->Value(), db::CursorType::Static, db::LockType::BatchOptimistic);
    alerts->Detach();
    for (; !alerts->IsEOF(); alerts->MoveNext()) {
      alerts->SetField("EXPIRED", Variant(int32_t{1}));
      if (!expire_alert) alerts->SetField("STATUS", Variant(int32_t{EAlertStatus::Viewed}));
    }
    alerts->Attach(connection.get());
    alerts->UpdateBatch();
    CloseRecordset(alerts);
  });
}

void Alert::ExpireAlertsforMultipleDocuments(const Variant& document_header_ids,
                                             int32_t document_type) {
  Guard("TalvoGeneral.Alert.ExpireAlertsforMultipleDocuments", [&] {
    const std::string type_condition = AlertTypeCondition(document_type);
    if (!document_header_ids.IsArray()) InvalidArgument("the document headers are not an array");
    const SafeArray& ids = document_header_ids.AsArray();
    // The last element is not read: the pages that call this fill the
    // array by growing it one element ahead of the identifiers they add,
    // so its last element is the unused slot.
    std::string list;
    // For example, with bounds 0 to 3 the loop reads elements 0, 1 and 2. With bounds 0 to 0 it
    // reads nothing, so the method returns without touching the database.
    for (int32_t i = ids.LBound(); i < ids.UBound(); ++i) {
      const std::string id =
          IdentifierArgument(ids.At(i), "The document header (" + std::to_string(i) + ")");
      // Each identifier is quoted and joined with " , ", giving for instance 'A' , 'B'.
      list += (list.empty() ? "" : " , ") + db::SqlString(id);
    }
    if (list.empty()) return;  // no document: nothing to expire
    AlertConnection connection;
    // Only still-unexpired rows of the listed headers are flagged, narrowed further by the
    // condition built from the document type.
    connection->Execute(
        "UPDATE ALERT SET EXPIRED = 1 WHERE EXPIRED = 0 AND DOCUMENTHEADERID IN ( " + list + " ) " +
        type_condition);
  });
}

void Alert::ExpireAlerts() {
  Guard("TalvoGeneral.Alert.ExpireAlerts", [&] {
    auto sql = NewTextAccumulator();
    // Three cases expire an alert. It is past its expiration date. Or it is mail-only and already
    // mailed. Or it is mail-and-web, already mailed and already viewed. A web-only alert expires
    // only by its date.
    sql->Add("UPDATE ALERT SET EXPIRED = 1 WHERE EXPIRATIONDATE < " + db::SqlDate(Clock::Now()));
    sql->Add(" OR (NOTIFICATIONTYPE =" + db::SqlLong(ENotificationType::MailAlert) +
             " AND MAILSENT = 1 AND EXPIRED = 0)");
    sql->Add(" OR (NOTIFICATIONTYPE = " + db::SqlLong(ENotificationType::MAILANDWEBALERT) +
             " AND MAILSENT = 1 AND EXPIRED = 0 AND STATUS =" + db::SqlLong(EAlertStatus::Viewed) +
             " )");
    AlertConnection connection;
    connection->Execute(sql->Value());
  });
}

void Alert::UpdateStatus(int32_t alerter_id, int32_t status) {
  Guard("TalvoGeneral.Alert.UpdateStatus", [&] {
    // Accepted statuses run from NotApplicable to Viewed inclusive. The range is checked before
    // any connection is opened.
    if (status < EAlertStatus::NotApplicable || status > EAlertStatus::Viewed) {
      InvalidArgument(std::to_string(status) + " is not an alert status");
    }
    AlertConnection connection;
    // An unknown id raises instead of letting the UPDATE change no row without notice.
    RequireAlert(alerter_id, connection.get());
    connection->Execute("UPDATE ALERT SET STATUS = " + db::SqlLong(status) +
                        " WHERE ALERTERID = " + db::SqlLong(alerter_id));
  });
}

DictionaryPtr Alert::GetAlertDetails(int32_t alerter_id, const Variant& fields) {
  return Guard("TalvoGeneral.Alert.GetAlertDetails", [&] {
    std::vector<Variant> keys;
    std::vector<std::string> columns;
    // Each named field must be a column of ALERT. The key keeps the caller's own spelling, while
    // the column text is the checked name.
    if (Given(fields)) {
      if (!fields.IsArray()) InvalidArgument("the fields are not an array");
      for (const Variant& field : fields.AsArray().elements()) {
        columns.push_back(AlertColumn(field));
        keys.push_back(field);  // keyed as the caller named it
      }
    } else {
      for (const char* column : kDetailColumns) {
        columns.emplace_back(column);
        keys.emplace_back(column);
      }
    }
    std::string list;
    for (const std::string& column : columns) list += (list.empty() ? "" : ",") + column;
    if (list.empty()) list = "ALERTERID";  // no field asked: only whether the alert exists
    AlertConnection connection;
    // At most one row is fetched.
    db::RecordsetPtr alert = connection->Open(
        "SELECT " + list + " FROM ALERT WHERE ALERTERID = " + db::SqlLong(alerter_id),
        db::CursorType::ForwardOnly, db::LockType::ReadOnly, 1);
    // An unknown id raises even when no field was asked for.
    if (alert->IsEOF()) Raise(kAlertDoesNotExist, "Alert does not exist");
    auto details = Dictionary::Create();
    // keys and columns were filled side by side, so keys[i] and columns[i] always belong together.
    for (size_t i = 0; i < columns.size(); ++i) {
      details->Add(keys[i], alert->Field(columns[i]));
    }
    CloseRecordset(alert);
    return details;
  });
}

void Alert::SetExpiryFlagForReminder(int32_t business_partner_id,
                                     const std::string& document_header_id,
                                     const Variant& document_line_id) {
  Guard("TalvoGeneral.Alert.SetExpiryFlagForReminder", [&] {
    auto sql = NewTextAccumulator();
    // Only RFQReminder alerts of this header and business partner that are not yet expired are
    // flagged. A given document line narrows them further.
    sql->Add("UPDATE ALERT SET EXPIRED = 1 WHERE ALERTTYPE = " +
             db::SqlLong(EAlertType::RFQReminder) + " AND DOCUMENTHEADERID = " +
             db::SqlString(IdentifierArgument(Variant(document_header_id), "The document header")));
    if (Given(document_line_id)) {
      sql->Add(" AND DOCUMENTLINEID = " +
               db::SqlString(IdentifierArgument(document_line_id, "The document line")));
    }
    sql->Add(" AND BUSINESSPARTNERID = " + db::SqlLong(business_partner_id) + " AND EXPIRED = 0");
    AlertConnection connection;
    connection->Execute(sql->Value());
  });
}

}  // namespace talvo::general
