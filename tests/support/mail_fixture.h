// What the mail tests share: a loopback SMTP server, a site whose
// membership directory, mail settings and parameters point at it, and the
// labels of two languages.
#pragma once

#include <cstdlib>
#include <optional>

#include "tests/support/alert_fixture.h"
#include "tests/support/needs.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/smtp_sink.h"

namespace talvo::testing {

// Sets up a loopback SMTP server for mail alert tests and points a generated site at it. SetUp
// first checks that the server can run: if not, it skips, or fails under CI, and returns before
// anything starts. It then starts the server, writes the site and application configuration with
// the server's port, and loads the same labels in locales 1033 and 1031. Tests insert due mail
// alerts with InsertMailAlert and read back what arrived through Received, BodyText and Header.
// sink_ is optional so StartServer can replace the server with other options, and TearDown stops
// it before the base class tears down.
class MailTest : public AlertTest {
 protected:
  static constexpr const char* kSite = "http://host.example/app/";

  void SetUp() override {
    AlertTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string missing = SmtpSinkMissing();
    // An empty reason lets setup go on; otherwise the macro skips or fails and returns from SetUp,
    // so no server is started and no labels are loaded.
    TALVO_NEEDS(missing.empty() ? "" : "the SMTP test server cannot run: " + missing);
    StartServer();
    LoadLabels();
  }
  void TearDown() override {
    // Destroying the sink stops its process first and then removes its message folder, both before
    // the base teardown.
    sink_.reset();
    AlertTest::TearDown();
  }

  // (Re)starts the server with `options` and points the site at it.
  void StartServer(const std::vector<std::string>& options = {}) {
    // The old server is stopped first; a restart usually listens on a different port, which is why
    // the site is rewritten below.
    sink_.reset();
    sink_.emplace(options);
    // A failed assertion leaves only this method, and no port is written into the site.
    ASSERT_TRUE(sink_->listening()) << "the SMTP test server did not start";
    WriteSite(sink_->port());
  }

  // `extra_mail` is raw XML placed inside the MAIL section, after AttachmentFolders.
  void WriteSite(int port, const std::string& extra_mail = "") {
    site_.Write("siteConfiguration.xml", R"(<siteConfiguration>
  <section name="MEMBERSHIP">
    <value key="MemScriptUser">cn=script</value>
    <value key="MemScriptCode">s3cret</value>
  </section>
  <section name="MAIL">
    <value key="SmtpServer">127.0.0.1</value>
    <value key="SmtpPort">)" + std::to_string(port) +
                                             R"(</value>
    <value key="SmtpTimeout">20</value>
    <value key="AttachmentFolders">)" + attachments_.path().string() +
                                             R"(</value>)" + extra_mail + R"(
  </section>
  <directory>
    <user id="anna" mail="anna@buyer.example" localeId="1033" localeNumber="1033"
          givenName="Anna" familyName="Berg" types="2"/>
    <user id="ben" mail="ben@lieferant.example" localeId="1031" localeNumber="1031"
          givenName="Ben" familyName="Müller" types="6"/>
    <user id="carl" mail="carl@buyer.example" localeId="1041" localeNumber="1041"
          givenName="Carl" familyName="Sato" types="2"/>
    <user id="dora" mail="" localeId="1033" localeNumber="1033" givenName="Dora" familyName="Lind"/>
    <user id="sender" mail="sender@buyer.example" localeId="1033" localeNumber="1033"
          givenName="Sam" familyName="Send" types="2"/>
  </directory>
</siteConfiguration>)");
    // Site id 1 of the Norde application points at site_'s folder, which now holds the
    // siteConfiguration.xml written above.
    database().WriteConfiguration(
        R"(<section name="COMMONPARAMETERS"><value key="SSLMODE">None</value></section>
<section name="GLOBAL"><value key="NONSECUREHOSTNAME">host.example</value>
<value key="APPLICATIONDIRECTORY">app</value></section>
<application key="Norde">
  <section name="NORDEPARAMETERS"><value key="ORIGINATINGEMAIL">noreply@talvo.example</value></section>
  <site id="1" configDir=")" +
        site_.path().string() + R"("/></application>)");
  }

  void LoadLabels() {
    ObjectPtr labels = GetComponent("Talvo.I18NText");
    // The same eight label keys are set for both locales, so a test can tell from the text which
    // language a recipient got.
    const std::pair<const char*, const char*> english[] = {
        {"QLBCT0518", "Talvo alert: "},
        {"QLBCT0001", "Contract"},
        {"QLBCT0409", "The quantity of the contract is exceeded."},
        {"QLBCT0522", "Dear"},
        {"QLBCT0523", "there is news for you."},
        {"QLBCT0524", "Open it here:"},
        {"QLBCT0525", "The suite:"},
        {"QLBCT0526", "Regards"}};
    const std::pair<const char*, const char*> german[] = {
        {"QLBCT0518", "Talvo-Meldung: "},
        {"QLBCT0001", "Vertrag über Äpfel"},
        {"QLBCT0409", "Die Menge des Vertrags ist überschritten."},
        {"QLBCT0522", "Hallo"},
        {"QLBCT0523", "es gibt Neuigkeiten für Sie."},
        {"QLBCT0524", "Hier öffnen:"},
        {"QLBCT0525", "Die Anwendung:"},
        {"QLBCT0526", "Grüße"}};
    for (const auto& [label, text] : english) {
      CallByName(labels, "SetText", {Variant(int32_t{1033}), Variant(label), Variant(text)});
    }
    for (const auto& [label, text] : german) {
      CallByName(labels, "SetText", {Variant(int32_t{1031}), Variant(label), Variant(text)});
    }
  }

  // A mail alert due now, of type 12 for header "100" unless changed.
  int32_t InsertMailAlert(std::initializer_list<std::pair<const char*, Variant>> columns) {
    // Each entry of `columns` is applied as its own UPDATE after these defaults, so it overrides
    // them, and a later entry for the same column wins.
    int32_t id = InsertAlert({{"NOTIFICATIONTYPE", Variant(int32_t{2})},
                              {"MAILSENT", Variant(int32_t{0})},
                              {"EXPIRED", Variant(int32_t{0})}});
    for (const auto& [column, value] : columns) {
      Execute("UPDATE ALERT SET " + std::string(column) + " = " + Literal(value) +
              " WHERE ALERTERID = " + std::to_string(id));
    }
    return id;
  }

  // Unlike LineStatusTest::Literal, values that are neither dates nor strings go through ToString,
  // so a fraction is kept rather than turned into an integer.
  static std::string Literal(const Variant& value) {
    if (value.IsNull()) return "NULL";
    if (value.type() == VarType::Date) return db::SqlDate(value.ToDate());
    if (value.IsString()) return db::SqlString(value.ToString());
    return value.ToString();
  }

  // Only a MAILSENT of exactly 1 counts as sent.
  bool MailSent(int32_t id) { return AlertColumn(id, "MAILSENT").ToLong() == 1; }

  std::vector<SmtpSink::Received> Received() const { return sink_->Messages(); }

  // The text of the message's first part (the body), decoded by the server's parser.
  static std::string BodyText(const SmtpSink::Received& message) {
    // Reads parts[0].hex from the server's JSON summary; nlohmann throws if that path is missing.
    return FromHex(message.summary["parts"][0]["hex"].get<std::string>());
  }
  static std::string FromHex(const std::string& hex) {
    std::string bytes;
    // Takes two hex digits per byte, so "4142" gives "AB"; an odd trailing digit is dropped, and
    // std::stoi throws on a pair that is not hex.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
  }
  static std::string Header(const SmtpSink::Received& message, const char* name) {
    const auto& headers = message.summary["headers"];
    return headers.contains(name) ? headers[name].get<std::string>() : std::string("<none>");
  }

  std::optional<SmtpSink> sink_;
  ScratchFolder site_;
  ScratchFolder attachments_;
};

}  // namespace talvo::testing
