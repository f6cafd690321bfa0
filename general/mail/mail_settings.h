// Where mail goes and what it may carry: the "MAIL" section of the site
// configuration (the tendering product's site file, or a section of the
// configuration file itself):
//
//   <section name="MAIL">
//     <value key="SmtpServer">mail.example.org</value>      required
//     <value key="SmtpPort">587</value>          default 25, 465 for implicit TLS
//     <value key="SmtpSecurity">starttls</value> none (default), starttls, implicit
//     <value key="SmtpUser">talvo</value>        optional: log in when given
//     <value key="SmtpPassword">secret</value>
//     <value key="SmtpTimeout">30</value>        seconds for connecting and for the
//                                                whole exchange, default 30
//     <value key="SmtpCaFile">/etc/ssl/site-ca.pem</value>  optional: the CA that
//                                                signed the server's certificate
//     <value key="AttachmentFolders">/srv/talvo/files;/srv/talvo/tmp</value>
//   </section>
//
// AttachmentFolders lists the folders (separated by ";") whose files
// SendMail may attach; without it no file may be attached.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talvo::general {

enum class MailSecurity { None, StartTls, Implicit };

struct MailSettings {
  std::string server;
  int port = 25;
  MailSecurity security = MailSecurity::None;
  std::string user;
  std::string password;
  long timeout_seconds = 30;
  std::string ca_file;
  std::vector<std::filesystem::path> attachment_folders;
};

// The site's settings; fails when no server is configured or a value is
// not one of the accepted ones.
MailSettings ReadMailSettings();

}  // namespace talvo::general
