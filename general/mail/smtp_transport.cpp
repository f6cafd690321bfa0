/*
 * Turns a MailSettings and a MailMessage into one libcurl SMTP transfer. SetTransport sets the
 * server, timeouts, TLS and login, and SendSmtp sets the envelope sender and recipient.
 * MessageHeaders supplies the header lines, AddBody and AddAttachment fill a MIME tree, and a
 * single perform sends it. Every setup result goes through Check, so a refused option raises
 * kMailNotSent before anything is sent. libcurl uses the header list, recipient list, MIME tree
 * and error buffer by pointer, so these locals must live until perform returns.
 */
#include "general/mail/smtp_transport.h"

#include <memory>

#include "foundation/errors/failure.h"
#include "foundation/interfaces/curl_handles.h"
#include "general/mail/mail_headers.h"

namespace talvo::general {
namespace {

// A mail server that refused the message or could not be reached.
constexpr int32_t kMailNotSent = err::kUserErrorBase + 0x5a0;

using curl::Easy;
using curl::List;
using curl::Mime;

void Append(List& list, const std::string& text) {
  curl::Append(list, text, "the mail message");
}

void Check(CURLcode code, const char* what) {
  if (code != CURLE_OK) {
    Raise(kMailNotSent, std::string("The mail message cannot be built (") + what +
                            "): " + curl_easy_strerror(code));
  }
}

std::string ServerUrl(const MailSettings& settings) {
  const char* scheme = settings.security == MailSecurity::Implicit ? "smtps://" : "smtp://";
  return scheme + settings.server + ":" + std::to_string(settings.port);
}

void AddBody(curl_mime* mime, const std::string& body) {
  curl_mimepart* part = curl_mime_addpart(mime);
  Check(curl_mime_data(part, body.data(), body.size()), "body");
  Check(curl_mime_type(part, "text/plain; charset=UTF-8"), "body type");
  // Base64 keeps the 8-bit bytes and long lines of the body out of the raw SMTP data.
  Check(curl_mime_encoder(part, "base64"), "body encoding");
}

// The disposition is set as a header of the part (not curl_mime_filename)
// so that non-ASCII names get their RFC 2231 form.
void AddAttachment(curl_mime* mime, const MailAttachment& attachment) {
  curl_mimepart* part = curl_mime_addpart(mime);
  Check(curl_mime_data(part, attachment.bytes.data(), attachment.bytes.size()), "attachment");
  Check(curl_mime_type(part, "application/octet-stream"), "attachment type");
  Check(curl_mime_encoder(part, "base64"), "attachment encoding");
  List headers;
  Append(headers, "Content-Disposition: " + AttachmentDisposition(attachment.file_name));
  // With the last argument 1, the part takes the list on success. If Check raises, the List still
  // owns the list and frees it.
  Check(curl_mime_headers(part, headers.get(), 1), "attachment header");
  headers.release();  // the part owns it now
}

List MessageHeaders(const MailMessage& message) {
  List headers;
  Append(headers, "Date: " + MailDate(std::chrono::system_clock::now()));
  Append(headers, "From: " + message.from);
  Append(headers, "To: " + message.to);
  const std::string subject = "Subject: ";
  // Passing the length of "Subject: " lets the first encoded word leave room for it within 76
  // characters.
  Append(headers, subject + EncodedHeaderText(message.subject, subject.size()));
  Append(headers, "Message-ID: " + NewMessageId(message.from));
  return headers;
}

void SetTransport(CURL* curl, const MailSettings& settings) {
  Check(curl_easy_setopt(curl, CURLOPT_URL, ServerUrl(settings).c_str()), "server");
  // Keeps libcurl from using signals for its timeouts, which a multithreaded process cannot rely
  // on.
  Check(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), "signals");
  Check(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings.timeout_seconds), "timeout");
  // CONNECTTIMEOUT bounds the connect and TIMEOUT bounds the whole transfer, both in seconds from
  // the same setting.
  Check(curl_easy_setopt(curl, CURLOPT_TIMEOUT, settings.timeout_seconds), "timeout");
  if (settings.security == MailSecurity::StartTls) {
    // Never fall back to plain text when the server offers no STARTTLS.
    Check(curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL)), "starttls");
  }
  if (!settings.ca_file.empty()) {
    Check(curl_easy_setopt(curl, CURLOPT_CAINFO, settings.ca_file.c_str()), "CA file");
  }
  if (!settings.user.empty()) {
    Check(curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.c_str()), "user");
    Check(curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str()), "password");
  }
}

}  // namespace

void SendSmtp(const MailSettings& settings, const MailMessage& message) {
  curl::InitialiseOnce();
  Easy curl(curl_easy_init());
  if (!curl) Raise(err::kOutOfMemory, "Out of memory starting the mail transfer");
  SetTransport(curl.get(), settings);

  // The envelope addresses are written in angle brackets.
  const std::string from = "<" + message.from + ">";
  Check(curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str()), "sender");
  List recipients;
  Append(recipients, "<" + message.to + ">");
  Check(curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients.get()), "recipient");

  List headers = MessageHeaders(message);
  Check(curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get()), "headers");
  Mime mime(curl_mime_init(curl.get()));
  if (!mime) Raise(err::kOutOfMemory, "Out of memory building the mail message");
  AddBody(mime.get(), message.body);
  for (const MailAttachment& attachment : message.attachments)
    AddAttachment(mime.get(), attachment);
  Check(curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get()), "message");

  // libcurl writes its detailed reason here during perform. The empty start shows afterwards
  // whether it wrote one.
  char error[CURL_ERROR_SIZE] = "";
  Check(curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error), "error buffer");
  const CURLcode sent = curl_easy_perform(curl.get());
  if (sent != CURLE_OK) {
    long response = 0;
    // The last SMTP reply code. It stays 0 when no reply arrived, and then it is left out of the
    // message.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response);
    Raise(kMailNotSent, "The mail to " + message.to + " was not accepted by " +
                            ServerUrl(settings) + ": " +
                            (error[0] ? std::string(error) : curl_easy_strerror(sent)) +
                            (response ? " (server reply " + std::to_string(response) + ")" : ""));
  }
}

}  // namespace talvo::general
