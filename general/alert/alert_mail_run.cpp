// TalvoGeneral.Alert.SendMailAlerts: one run over the pending mail alerts.
//
// Each alert stands on its own: it is marked as mailed right after the
// mail server accepted its message, and one that cannot be mailed (a user
// the directory does not know, a receiver without a mail address, a
// refusing server, a malformed address) is logged and stays pending for
// the next run while the run goes on with the others.  The run itself
// fails only when the pending alerts cannot be read.
#include <map>

#include "foundation/components/component_host.h"
#include "foundation/components/general.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"
#include "general/alert/alert.h"
#include "general/alert/alert_connection.h"
#include "general/mail/alert_mail_text.h"

namespace talvo::general {
namespace {

constexpr const char* kRunSource = "TalvoGeneral.Alert.SendMailAlerts";
constexpr int32_t kSupplierUserType = 6;

struct PendingAlert {
  int32_t id = 0;
  std::string receiver;
  std::string sender;
  std::string subject;
  std::string body;
  AlertDocument document;
};

std::string Text(const Variant& value) {
  return value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
}

// Read whole before any mail goes out: the marks are written on other
// connections while the run goes on, which an open cursor would block on
// some engines.
std::vector<PendingAlert> ReadPendingAlerts() {
  const std::string now = db::SqlDate(Clock::Now());
  AlertConnection connection;
  db::RecordsetPtr rows = connection->Open(
      "SELECT RECEIVERID,SENDERID,SUBJECT,BODY,ALERTTYPE,DOCUMENTHEADERID,DOCUMENTLINEID,"
      "ALERTERID,REVISION FROM ALERT WHERE EXPIRED=0 AND (NOTIFICATIONTYPE = 2 OR "
      "NOTIFICATIONTYPE = 3) AND MAILSENT = 0 AND ACTIVATIONDATE <=" +
      now + " AND (EXPIRATIONDATE >=" + now +
      " OR EXPIRATIONDATE IS NULL) ORDER BY RECEIVERID,SENDERID");
  std::vector<PendingAlert> pending;
  for (; !rows->IsEOF(); rows->MoveNext()) {
    PendingAlert alert;
    alert.id = rows->Field("ALERTERID").ToLong();
    alert.receiver = Text(rows->Field("RECEIVERID"));
    alert.sender = Text(rows->Field("SENDERID"));
    alert.subject = Text(rows->Field("SUBJECT"));
    alert.body = Text(rows->Field("BODY"));
    alert.document = {rows->Field("ALERTTYPE").ToLong(), Text(rows->Field("DOCUMENTHEADERID")),
                      Text(rows->Field("DOCUMENTLINEID")), Text(rows->Field("REVISION"))};
    pending.push_back(std::move(alert));
  }
  rows->Close();
  return pending;
}

// The directory is asked once per user and run.
class UserDirectory {
 public:
  ObjectPtr Find(const std::string& user_id) {
    auto found = users_.find(user_id);
    if (found == users_.end()) found = users_.emplace(user_id, GetUserObject(user_id)).first;
    return found->second;
  }

 private:
  std::map<std::string, ObjectPtr> users_;
};

std::string Property(const ObjectPtr& user, const char* name) {
  return Text(CallByName(user, name));
}

bool ResponseHasPartner(const std::string& response_id) {
  ObjectPtr responses = GetComponent("NordeResponse.RFIResponse");
  auto request = Dictionary::Create();
  request->Add(Variant("RESPONSEID"), Variant(response_id));
  DictionaryPtr details =
      CallByName(responses, "GetResponseDetails",
                 {Variant(request), Variant(SafeArray::FromList({Variant("BUSINESSPARTNERID")}))})
          .AsDictionary();
  return details && details->Exists(Variant("BUSINESSPARTNERID")) &&
         !IsBlankText(Text(details->Item(Variant("BUSINESSPARTNERID"))));
}

void LogNotMailed(const PendingAlert& alert, int32_t number, const std::string& why) {
  ObjectPtr log = GetComponent("Merex.Log");
  CallByName(log, "WriteEntry",
             {Variant(kRunSource),
              Variant("Alert " + std::to_string(alert.id) + " for " + alert.receiver +
                      " was not mailed and stays pending: " + why),
              Variant(number), Variant()});
}

}  // namespace

void Alert::SendMailAlerts() {
  Guard(kRunSource, [&] {
    const std::vector<PendingAlert> pending = ReadPendingAlerts();
    if (pending.empty()) return;
    const std::string site =
        CallByName(GetComponent("TalvoUtility.MerexServerWrapper"), "GetSiteUrl").ToString();
    UserDirectory directory;
    for (const PendingAlert& alert : pending) {
      try {
        ObjectPtr receiver = directory.Find(alert.receiver);
        ObjectPtr sender = alert.sender.empty() ? nullptr : directory.Find(alert.sender);
        if (!receiver || (!alert.sender.empty() && !sender)) {
          LogNotMailed(alert, 0,
                       "the membership directory does not know the " +
                           std::string(receiver ? "sender " + alert.sender : "receiver"));
          continue;
        }
        const std::string address = Property(receiver, "MailAddress");
        if (IsBlankText(address)) {
          LogNotMailed(alert, 0, "the receiver has no mail address");
          continue;
        }
        const int32_t locale = CallByName(receiver, "LocaleID").ToLong();
        LabelText text = [&](const std::string& label) { return GetI18NText(label, locale); };
        std::string subject = alert.subject;
        std::string body = alert.body;
        if (subject.empty()) subject = AlertSubject(alert.document, text);
        if (body.empty()) {
          LinkFacts facts{site,
                          CallByName(receiver, "IsUserType", {Variant(kSupplierUserType)}).ToBool(),
                          ResponseHasPartner};
          ReceiverName name{Property(receiver, "GivenName"), Property(receiver, "FamilyName"),
                            CallByName(receiver, "LocaleNumber").ToLong()};
          body = AlertBody(alert.document, name, AlertLink(alert.document, facts), site, text);
        }
        DeliverMail(address, sender ? Property(sender, "MailAddress") : std::string(), subject,
                    body, Variant::Missing());
        UpdateMailSentFlag(alert.id);
      } catch (const Failure& failure) {
        LogNotMailed(alert, failure.number(), failure.description());
      } catch (const std::exception& failure) {
        LogNotMailed(alert, err::kGenericFailure, failure.what());
      }
    }
  });
}

}  // namespace talvo::general
