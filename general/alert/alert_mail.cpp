// Mail alerts need the mail service, which this build does not have yet:
// the methods refuse with a failure that says so rather than pretend to
// have mailed anything (an alert marked as mailed would expire unread).
#include "general/alert/alert.h"
#include "general/alert/alert_errors.h"

namespace talvo::general {
namespace {

[[noreturn]] void MailNotAvailable(const char* method) {
  Raise(kMailNotAvailable, std::string("Invalid procedure call or argument: ") + method +
                               " is not available: mail alerts are not supported yet");
}

}  // namespace

void Alert::SendMailAlerts() {
  Guard("TalvoGeneral.Alert.SendMailAlerts", [&] { MailNotAvailable("SendMailAlerts"); });
}

void Alert::SendMail() {
  Guard("TalvoGeneral.Alert.SendMail", [&] { MailNotAvailable("SendMail"); });
}

void Alert::GetI18NText() {
  Guard("TalvoGeneral.Alert.GetI18NText", [&] { MailNotAvailable("GetI18NText"); });
}

}  // namespace talvo::general
