/*
 * Reads the MAIL section of the site configuration into a MailSettings. SiteConfiguration picks
 * the configuration object and loads the site file first when there is one. Value fetches each key
 * as trimmed text, and the parsers turn those texts into port, security, timeout and folder list.
 * Any value that cannot be used raises through BadSetting, so a returned MailSettings holds only
 * accepted values, and keys left out keep the struct's defaults.
 */
#include "general/mail/mail_settings.h"

#include <charconv>
#include <sstream>

#include "foundation/components/component_host.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/text.h"

namespace talvo::general {
namespace {

// Never returns, which lets Security end without a return after its last test.
[[noreturn]] void BadSetting(const std::string& what) {
  Raise(err::kInvalidProcedureCall, "The mail settings (section MAIL) are not usable: " + what);
}

// The configuration with the tendering product's site file loaded when the
// site has one: the membership directory and the mail server are set up
// there, beside each other.
ObjectPtr SiteConfiguration() {
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  // Only the site stored under key "1" is used. Without the application or without that site, the
  // configuration is used as it stands.
  if (!CallByName(configuration, "HasApplication", {Variant("Norde")}).ToBool()) {
    return configuration;
  }
  DictionaryPtr sites = CallByName(configuration, "GetSites", {Variant("Norde")}).AsDictionary();
  if (!sites || !sites->Exists(Variant("1"))) return configuration;
  ObjectPtr site = sites->Item(Variant("1")).AsObject();
  const std::string config_dir = CallByName(site, "ConfigDir").ToString();
  CallByName(configuration, "LoadSiteFile", {Variant(config_dir + "\\siteConfiguration.xml")});
  return configuration;
}

std::string Value(const ObjectPtr& configuration, const char* key) {
  Variant value = CallByName(configuration, "GetValue", {Variant("MAIL"), Variant(key)});
  // Empty and Null both read as not set.
  if (value.IsEmpty() || value.IsNull()) return std::string();
  const std::string text = value.ToString();
  return std::string(TrimSpaces(text));
}

long WholeNumber(const std::string& text, const char* key, long low, long high) {
  long number = 0;
  // The whole text must be consumed, and a leading "+" is not accepted. For SmtpPort, "587"
  // passes, while "587x", "+587", "0" and "70000" are refused.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < low || number > high) {
    BadSetting(std::string(key) + " '" + text + "' is not a whole number from " +
               std::to_string(low) + " to " + std::to_string(high));
  }
  return number;
}

MailSecurity Security(const std::string& text) {
  if (text.empty() || EqualsNoCase(text, "none")) return MailSecurity::None;
  if (EqualsNoCase(text, "starttls")) return MailSecurity::StartTls;
  if (EqualsNoCase(text, "implicit")) return MailSecurity::Implicit;
  BadSetting("SmtpSecurity '" + text + "' is none of none, starttls, implicit");
}

std::vector<std::filesystem::path> Folders(const std::string& list) {
  std::vector<std::filesystem::path> folders;
  std::stringstream items(list);
  std::string item;
  // Blank items are dropped: "a; ;b;" gives a and b, and an empty list gives no folders.
  while (std::getline(items, item, ';')) {
    const std::string_view folder = TrimSpaces(item);
    if (!folder.empty()) folders.emplace_back(folder);
  }
  return folders;
}

}  // namespace

MailSettings ReadMailSettings() {
  ObjectPtr configuration = SiteConfiguration();
  MailSettings settings;
  settings.server = Value(configuration, "SmtpServer");
  if (settings.server.empty()) BadSetting("SmtpServer is not set");
  // Security is read before the port because the default port depends on it: 465 for implicit,
  // otherwise 25.
  settings.security = Security(Value(configuration, "SmtpSecurity"));
  const std::string port = Value(configuration, "SmtpPort");
  settings.port = port.empty() ? (settings.security == MailSecurity::Implicit ? 465 : 25)
                               : static_cast<int>(WholeNumber(port, "SmtpPort", 1, 65535));
  settings.user = Value(configuration, "SmtpUser");
  settings.password = Value(configuration, "SmtpPassword");
  const std::string timeout = Value(configuration, "SmtpTimeout");
  // When left out, the timeout keeps the default of 30 seconds.
  if (!timeout.empty()) settings.timeout_seconds = WholeNumber(timeout, "SmtpTimeout", 1, 3600);
  settings.ca_file = Value(configuration, "SmtpCaFile");
  settings.attachment_folders = Folders(Value(configuration, "AttachmentFolders"));
  return settings;
}

}  // namespace talvo::general
