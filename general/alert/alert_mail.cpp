// TalvoGeneral.Alert: a general mail with attachments, the translated
// label texts mails are composed from, and the mark of a mailed alert.
#include "foundation/components/component_host.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/i18n_text.h"
#include "foundation/values/text.h"
#include "general/alert/alert.h"
#include "general/alert/alert_connection.h"
#include "general/mail/mail_attachments.h"
#include "general/mail/mail_headers.h"
#include "general/mail/mail_settings.h"
#include "general/mail/smtp_transport.h"

namespace talvo::general {

// The public entry runs DeliverMail. SendMailAlerts calls DeliverMail directly within its own run.
void Alert::SendMail(const std::string& receiver, const std::string& sender,
                     const std::string& subject, const std::string& body,
                     const Variant& file_paths) {
  Guard("TalvoGeneral.Alert.SendMail",
        [&] { DeliverMail(receiver, sender, subject, body, file_paths); });
}

void Alert::DeliverMail(const std::string& receiver, const std::string& sender,
                        const std::string& subject, const std::string& body,
                        const Variant& file_paths) {
  // A blank receiver sends nothing and raises nothing.
  if (IsBlankText(receiver)) return;
  MailMessage message;
  message.to = CheckedAddress(receiver, "recipient");
  std::string from = sender;
  // With no sender, the ORIGINATINGEMAIL parameter supplies the From address, which is then
  // checked like a given sender.
  if (IsBlankText(from)) {
    ObjectPtr parameter = CreateDirect("TalvoUtility.Parameter");
    from = CallByName(parameter, "GetParameter", {Variant("ORIGINATINGEMAIL")}).ToString();
  }
  message.from = CheckedAddress(from, "sender");
  // Only the subject passes through OneLine; the body is sent as given.
  message.subject = OneLine(subject);
  message.body = body;
  // The settings are read once and serve both for finding attachments and for the SMTP send.
  const MailSettings settings = ReadMailSettings();
  message.attachments = LoadAttachments(file_paths, settings.attachment_folders);
  SendSmtp(settings, message);
}

std::string Alert::GetI18NText(const std::string& label_code, int32_t locale) {
  return Guard("TalvoGeneral.Alert.GetI18NText",
               [&] { return framework::LabelText(label_code, locale); });
}

// Sets MAILSENT on the one alert. ExpireAlerts and the pending-mail query both depend on this
// flag.
void Alert::UpdateMailSentFlag(int32_t alerter_id) {
  Guard("TalvoGeneral.Alert.UpdateMailSentFlag", [&] {
    AlertConnection connection;
    connection->Execute("UPDATE ALERT SET MAILSENT = 1 WHERE ALERTERID = " +
                        db::SqlLong(alerter_id));
  });
}

}  // namespace talvo::general
