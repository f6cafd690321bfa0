// Sends one MIME message through the site's SMTP server with libcurl.
//
// The message: From, To, Subject (encoded for non-ASCII text), Date,
// Message-ID; multipart/mixed with the body as text/plain in UTF-8,
// base64, then one base64 part per attachment with its Content-Disposition.
// The message counts as sent only when the server accepted it (250 after
// the data); every refusal, time-out or dropped connection fails.
#pragma once

#include <string>
#include <vector>

#include "general/mail/mail_settings.h"

namespace talvo::general {

struct MailAttachment {
  std::string file_name;  // as the receiver sees it
  std::string bytes;
};

struct MailMessage {
  std::string from;  // checked addresses (CheckedAddress)
  std::string to;
  std::string subject;  // one line (OneLine)
  std::string body;
  std::vector<MailAttachment> attachments;
};

// Fails with the server's or the connection's reason.
void SendSmtp(const MailSettings& settings, const MailMessage& message);

}  // namespace talvo::general
