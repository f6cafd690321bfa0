// Subscriptions: which alert types a user wants on the web and by mail.
#include <map>
#include <set>

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/safe_array.h"
#include "general/alert/alert.h"
#include "general/alert/alert_arguments.h"
#include "general/alert/alert_connection.h"
#include "general/alert/alert_errors.h"
#include "general/alert/alert_rules.h"
#include "general/alert/alert_users.h"

namespace talvo::general {
namespace {

// Builds a two-element array, web flag first and mail flag second. This is the value layout of
// every entry in a subscriptions dictionary.
Variant Flags(int32_t web, int32_t mail) {
  return Variant(SafeArray::FromList({Variant(web), Variant(mail)}));
}

// The caller's subscriptions and the (0, 0) ones the role adds, in the
// order they are written.  Checks everything first; the caller's
// dictionary is completed only by CompleteInPlace, once nothing can fail.
struct CompletedSubscriptions {
  std::vector<Subscription> rows;
  std::vector<int32_t> added;
};

// Example: a SUPPLIER whose dictionary holds types 7 and 20 gets those two rows and then the 20
// role types as (0, 0) rows, 22 in all. A supplier who chose type 1 is refused. A BUYER who chose
// type 8 keeps its own flags, because 8 is not an always type.
CompletedSubscriptions Complete(const Dictionary& authorisations, int32_t user_role) {
  CompletedSubscriptions completed{SubscriptionsArgument(authorisations), {}};
  std::set<int32_t> present;
  for (const Subscription& row : completed.rows) present.insert(row.alert_type);
  for (const DefaultSubscription& type : DefaultsForRole(user_role)) {
    // A type the caller already chose is either skipped, so the caller's flags win, or refused,
    // depending on the always flag.
    if (present.count(type.alert_type)) {
      if (!type.always) continue;
      // The role decides this type alone; a choice of it is a duplicate.
      Raise(err::kKeyAlreadyExists,
            "This key is already associated with an element of this collection (alert type " +
                std::to_string(type.alert_type) + " is not the user's to choose)");
    }
    // The type is recorded as present, so even a repeat inside the role's list could not be added
    // twice.
    present.insert(type.alert_type);
    completed.added.push_back(type.alert_type);
    completed.rows.push_back({type.alert_type, 0, 0});
  }
  return completed;
}

// Only the types that Complete added are written back to the caller's dictionary, each with the
// value (0, 0).
void CompleteInPlace(Dictionary& authorisations, const CompletedSubscriptions& completed) {
  for (int32_t type : completed.added) authorisations.Add(Variant(type), Flags(0, 0));
}

// A null dictionary raises kObjectRequired before anything is read or written.
DictionaryPtr Required(const DictionaryPtr& authorisations) {
  if (!authorisations) Raise(err::kObjectRequired, "Object required: the subscriptions");
  return authorisations;
}

}  // namespace

DictionaryPtr Alert::GetAlertsSubscriptionsForUser(const std::string& user_id) {
  return Guard("TalvoGeneral.Alert.GetAlertsSubscriptionsForUser", [&]() -> DictionaryPtr {
    AlertConnection connection;
    db::RecordsetPtr rows = connection->Open("SELECT * FROM ALERTSSUBSCRIPTION WHERE USERID = " +
                                             db::SqlString(user_id) + " ORDER BY ALERTTYPE");
    // When the user has no rows, the caller receives a null pointer rather than an empty
    // dictionary.
    if (rows->IsEOF()) return nullptr;  // no subscriptions: no dictionary
    auto subscriptions = Dictionary::Create();
    // The keys are alert types, added in ascending order because of the ORDER BY. Each value holds
    // the stored web and mail flags.
    for (; !rows->IsEOF(); rows->MoveNext()) {
      subscriptions->Add(
          Variant(rows->Field("ALERTTYPE").ToLong()),
          Flags(rows->Field("WEBALERT").ToLong(), rows->Field("MAILALERT").ToLong()));
    }
    CloseRecordset(rows);
    return subscriptions;
  });
}

void Alert::InsertAuthorisations(const std::string& user_id, const DictionaryPtr& authorisations,
                                 int32_t user_role, const db::ConnectionPtr& given) {
  Guard("TalvoGeneral.Alert.InsertAuthorisations", [&] {
    const std::string user = IdentifierArgument(Variant(user_id), "The user");
    // Completion and its possible duplicate error happen before the user lookup and before any
    // database write.
    const CompletedSubscriptions completed = Complete(*Required(authorisations), user_role);
    RequireKnownUser(user);
    AlertConnection connection(given);
    // The always-false condition opens an empty recordset with the table's columns, so AddNew can
    // stage rows that are all sent together by UpdateBatch.
    db::RecordsetPtr rows = connection->Open("SELECT * FROM ALERTSSUBSCRIPTION WHERE 1=0",
                                             db::CursorType::Static, db::LockType::BatchOptimistic);
    for (const Subscription& row : completed.rows) {
      rows->AddNew();
      rows->SetField("USERID", Variant(user));
      rows->SetField("ALERTTYPE", Variant(row.alert_type));
      rows->SetField("WEBALERT", Variant(row.web));
      rows->SetField("MAILALERT", Variant(row.mail));
    }
    // All staged rows are written in one batch.
    rows->UpdateBatch();
    CloseRecordset(rows);
    // The caller's dictionary is extended only after the batch has been written, so a failure
    // anywhere earlier leaves it as it was passed.
    CompleteInPlace(*authorisations, completed);
  });
}

void Alert::InsertOrUpdateAuthorisations(const std::string& user_id,
                                         const DictionaryPtr& authorisations, int32_t user_role) {
  // Votes: a failure dooms the caller's transaction, which would otherwise
  // commit the delete without the new rows.
  Guard("TalvoGeneral.Alert.InsertOrUpdateAuthorisations", Votes::Yes, [&] {
    const std::string user = IdentifierArgument(Variant(user_id), "The user");
    // The result is discarded. This call only makes a duplicate or invalid entry fail before the
    // delete; InsertAuthorisations completes the dictionary again later.
    Complete(*Required(authorisations), user_role);  // every entry checked before the delete
    RequireKnownUser(user);
    AlertConnection connection;
    StatementGroup group(connection.get());
    // The delete runs only when the user already has at least one subscription row.
    if (CheckIfExistsInTable("ALERTSSUBSCRIPTION", SafeArray::FromList({Variant("USERID")}),
                             SafeArray::FromList({Variant(user)}),
                             SafeArray::FromList({Variant(true)}), connection.get())) {
      auto keys = Dictionary::Create();
      keys->Add(Variant("USERID"), Variant(user));
      DeleteTable("ALERTSSUBSCRIPTION", *keys, connection.get());
    }
    // The open connection is passed in, so the delete and the inserts belong to the same statement
    // group and commit together.
    InsertAuthorisations(user, authorisations, user_role, connection.get());
    group.Commit();
    VoteComplete();
  });
}

void Alert::BatchUpdateAuthorisations(const std::string& user_id,
                                      const DictionaryPtr& authorisations,
                                      const db::ConnectionPtr& given) {
  Guard("TalvoGeneral.Alert.BatchUpdateAuthorisations", [&] {
    const std::string user = IdentifierArgument(Variant(user_id), "The user");
    const std::vector<Subscription> changes = SubscriptionsArgument(*Required(authorisations));
    RequireKnownUser(user);
    // An empty dictionary changes nothing, and it also avoids building an "AND ( )" clause with no
    // terms.
    if (changes.empty()) return;
    std::map<int32_t, Subscription> by_type;
    auto sql = NewTextAccumulator();
    sql->Add("SELECT ALERTTYPE,WEBALERT,MAILALERT FROM ALERTSSUBSCRIPTION WHERE USERID = " +
             db::SqlString(user) + " AND ( ");
    for (const Subscription& change : changes) {
      // Every type after the first is joined with " OR ". Example: types 3 and 5 give "AND (
      // ALERTTYPE = 3 OR ALERTTYPE = 5 ) ORDER BY ALERTTYPE ASC".
      sql->Add((by_type.empty() ? "" : " OR ") + std::string("ALERTTYPE = ") +
               db::SqlLong(change.alert_type));
      by_type[change.alert_type] = change;
    }
    sql->Add(" ) ORDER BY ALERTTYPE ASC");

    AlertConnection connection(given);
    db::RecordsetPtr rows =
        connection->Open(sql->Value(), db::CursorType::Static, db::LockType::BatchOptimistic);
    // The recordset is detached while the flags are changed, and attached again before the batch
    // update. Only types the user already has rows for come back, so a change for an unsubscribed
    // type inserts nothing.
    rows->Detach();
    for (; !rows->IsEOF(); rows->MoveNext()) {
      // Every returned ALERTTYPE comes from the query's OR list, so the lookup finds the change
      // built from the caller's entry.
      const Subscription& change = by_type.at(rows->Field("ALERTTYPE").ToLong());
      rows->SetField("WEBALERT", Variant(change.web));
      rows->SetField("MAILALERT", Variant(change.mail));
    }
    rows->Attach(connection.get());
    rows->UpdateBatch();
    CloseRecordset(rows);
  });
}

void Alert::DeleteSubscriptions(const std::string& user_id) {
  Guard("TalvoGeneral.Alert.DeleteSubscriptions", [&] {
    const std::string user = IdentifierArgument(Variant(user_id), "The user");
    AlertConnection connection;
    StatementGroup group(connection.get());
    // Alerts addressed to the user are deleted before the subscriptions, and both deletes commit
    // as one group.
    connection->Execute("DELETE FROM ALERT WHERE RECEIVERID = " + db::SqlString(user));
    connection->Execute("DELETE FROM ALERTSSUBSCRIPTION WHERE USERID = " + db::SqlString(user));
    group.Commit();
    VoteComplete();
  });
}

}  // namespace talvo::general
