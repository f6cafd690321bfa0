// TalvoGeneral.Alert: a general mail with attachments, the translated
// label texts mails are composed from, and the mark of a mailed alert.
#include "foundation/components/component_host.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/text.h"
#include "general/alert/alert.h"
#include "general/alert/alert_connection.h"
#include "general/mail/mail_attachments.h"
#include "general/mail/mail_headers.h"
#include "general/mail/mail_settings.h"
#include "general/mail/smtp_transport.h"

namespace talvo::general {

void Alert::SendMail(const std::string& receiver, const std::string& sender,
                     const std::string& subject, const std::string& body,
                     const Variant& file_paths) {
  Guard("TalvoGeneral.Alert.SendMail",
        [&] { DeliverMail(receiver, sender, subject, body, file_paths); });
}

void Alert::DeliverMail(const std::string& receiver, const std::string& sender,
                        const std::string& subject, const std::string& body,
                        const Variant& file_paths) {
  if (IsBlankText(receiver)) return;
  MailMessage message;
  message.to = CheckedAddress(receiver, "recipient");
  std::string from = sender;
  if (IsBlankText(from)) {
    ObjectPtr parameter = CreateDirect("TalvoUtility.Parameter");
    from = CallByName(parameter, "GetParameter", {Variant("ORIGINATINGEMAIL")}).ToString();
  }
  message.from = CheckedAddress(from, "sender");
  message.subject = OneLine(subject);
  message.body = body;
  const MailSettings settings = ReadMailSettings();
  message.attachments = LoadAttachments(file_paths, settings.attachment_folders);
  SendSmtp(settings, message);
}

std::string Alert::GetI18NText(const std::string& label_code, int32_t locale) {
  return Guard("TalvoGeneral.Alert.GetI18NText", [&] {
    if (label_code.empty()) return std::string();
    AlertConnection connection;
    db::RecordsetPtr row =
        connection->Open("SELECT TEXT FROM I18NTEXT WHERE LOCALEID=" + db::SqlLong(locale) +
                             " AND LABEL=" + db::SqlString(label_code),
                         db::CursorType::ForwardOnly, db::LockType::ReadOnly, 1);
    std::string text = label_code;  // an untranslated label shows its code
    if (!row->IsEOF()) {
      const Variant value = row->Field("TEXT");
      if (value.IsNull()) {
        Raise(err::kInvalidUseOfNull, "Invalid use of Null: the text of label " + label_code +
                                          " in locale " + std::to_string(locale) + " is NULL");
      }
      text = value.ToString();
    }
    row->Close();
    return text;
  });
}

void Alert::UpdateMailSentFlag(int32_t alerter_id) {
  Guard("TalvoGeneral.Alert.UpdateMailSentFlag", [&] {
    AlertConnection connection;
    connection->Execute("UPDATE ALERT SET MAILSENT = 1 WHERE ALERTERID = " +
                        db::SqlLong(alerter_id));
  });
}

}  // namespace talvo::general
