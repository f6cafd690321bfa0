// SendMail and GetI18NText: a general mail with attachments through the
// loopback SMTP server, what it refuses, and the label lookup.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/mail_fixture.h"
#include "tests/support/needs.h"
#include "tests/support/test_certificate.h"

namespace talvo::testing {
namespace {

// Fixture calling SendMail with receiver, sender, subject, the fixed body "Body text" and an
// optional list of attachment paths.
class MailSendTest : public MailTest {
 protected:
  // When no paths are given, the fifth argument is Variant::Missing(), not an empty array.
  Variant Send(const std::string& receiver, const std::string& sender, const std::string& subject,
               const Variant& paths = Variant::Missing()) {
    return Call("SendMail", {Variant(receiver), Variant(sender), Variant(subject),
                             Variant("Body text"), paths});
  }
  // Returns the Failure that SendMail throws. If the call succeeds instead, the test is failed and
  // a Failure with number 0 is returned, so callers still get a value.
  Failure SendFailure(const std::string& receiver, const std::string& sender,
                      const std::string& subject, const Variant& paths = Variant::Missing()) {
    try {
      Send(receiver, sender, subject, paths);
    } catch (const Failure& failure) {
      return failure;
    }
    ADD_FAILURE() << "SendMail did not fail";
    return Failure(0, "", "");
  }
  // Writes the file into the fixture's attachments folder and returns its path. Only files from
  // there may be attached.
  std::string AttachmentFile(const std::string& name, const std::string& bytes) {
    return attachments_.Write(name, bytes);
  }
};

TEST_F(MailSendTest, AttachmentsArriveByteForByteWithTheirNames) {
  // The explicit length 12 keeps the NUL and high bytes. Without it the string would end after
  // "%PDF".
  const std::string binary("%PDF\0\x01\xff\xfe end", 12);
  const std::string offer = AttachmentFile("docs/offer.pdf", binary);
  const std::string german = AttachmentFile("Angebot Müller.txt", "Preis: 10 €\n");
  // The suite's pages write Windows separators.
  std::string offer_windows = offer;
  // Even with backslashes the file is found, and the part is named after the last component,
  // offer.pdf.
  std::replace(offer_windows.begin(), offer_windows.end(), '/', '\\');
  Send("anna@buyer.example", "sender@buyer.example", "Offer",
       Array({Variant(offer_windows), Variant(german)}));
  auto messages = Received();
  ASSERT_EQ(messages.size(), 1u);
  const auto& parts = messages[0].summary["parts"];
  // Three parts: the text body plus one per attachment, in list order.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(BodyText(messages[0]), "Body text");
  EXPECT_EQ(parts[1]["disposition"], "attachment; filename=\"offer.pdf\"");
  EXPECT_EQ(parts[1]["encoding"], "base64");
  // FromHex turns the part's hex dump back into bytes, so the binary content is compared exactly.
  EXPECT_EQ(FromHex(parts[1]["hex"]), binary);
  EXPECT_EQ(parts[2]["filename"], "Angebot Müller.txt");
  // The non-ASCII name is sent as percent-encoded UTF-8 in the RFC 2231 form: ü becomes %C3%BC and
  // the space becomes %20.
  EXPECT_NE(messages[0].raw.find("filename*=UTF-8''Angebot%20M%C3%BCller.txt"), std::string::npos);
  EXPECT_EQ(FromHex(parts[2]["hex"]), "Preis: 10 €\n");
}

TEST_F(MailSendTest, LineBreaksNeverStartAHeaderOfTheirOwn) {
  // The CRLF pair and the lone LF each become one space, so no Bcc or X-Evil header appears. The
  // envelope holds only the given receiver.
  Send("anna@buyer.example", "", "Hello\r\nBcc: victim@elsewhere.example\nX-Evil: 1");
  auto messages = Received();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(Header(messages[0], "Subject"), "Hello Bcc: victim@elsewhere.example X-Evil: 1");
  EXPECT_EQ(Header(messages[0], "Bcc"), "<none>");
  EXPECT_EQ(Header(messages[0], "X-Evil"), "<none>");
  EXPECT_EQ(messages[0].summary["rcpt_tos"], nlohmann::json::array({"anna@buyer.example"}));

  // Addresses that contain a line break, list two addresses, lack an @, hold two @ or are wrapped
  // in angle brackets fail with kInvalidArgument, whether given as receiver or as sender.
  const char* refused_addresses[] = {"anna@buyer.example\r\nBcc: victim@elsewhere.example",
                                     "anna@buyer.example, victim@elsewhere.example",
                                     "not-an-address", "a@b@c", "<anna@buyer.example>"};
  for (const char* address : refused_addresses) {
    EXPECT_EQ(SendFailure(address, "", "x").number(), kInvalidArgument) << address;
    EXPECT_EQ(SendFailure("anna@buyer.example", address, "x").number(), kInvalidArgument)
        << address;
  }
  // None of the refused calls sent anything; only the first message is there.
  EXPECT_EQ(Received().size(), 1u);
}

TEST_F(MailSendTest, LongUtf8SubjectsAreFoldedIntoWholeEncodedWords) {
  std::string subject = "Vertrag ";
  // Forty rounds of 2 + 3 + 4 bytes add 360 bytes of UTF-8 after "Vertrag ".
  for (int i = 0; i < 40; ++i) subject += "ä€😀";  // two-, three- and four-byte characters
  Send("anna@buyer.example", "", subject);
  auto messages = Received();
  ASSERT_EQ(messages.size(), 1u);
  // The subject decodes back exactly, so no character was split between two encoded words.
  EXPECT_EQ(Header(messages[0], "Subject"), subject);
  // No line of the subject runs past 76 characters (folded encoded words).
  const std::string& raw = messages[0].raw;
  size_t start = raw.find("Subject: ");
  ASSERT_NE(start, std::string::npos);
  int lines = 0;
  // Walks the folded header. Continuation lines begin with a space, and the loop stops at the
  // first line that does not.
  do {
    const size_t end = raw.find("\r\n", start);
    // 76 characters is the MIME line limit for headers made of encoded words.
    EXPECT_LE(end - start, 76u) << raw.substr(start, end - start);
    start = end + 2;
    ++lines;
  } while (raw[start] == ' ');
  // 360 bytes take 480 characters in base64, which cannot fit in three lines of 76, so the header
  // must fold into more than three lines.
  EXPECT_GT(lines, 3);
}

TEST_F(MailSendTest, OnlyFilesOfTheAttachmentFoldersMayBeSent) {
  ScratchFolder outside;
  const std::string secret = outside.Write("secret.txt", "secret");
  const std::string inside = AttachmentFile("a.txt", "fine");
  // A link inside the attachment folder that points at the file outside it.
  std::filesystem::create_symlink(secret, attachments_.path() / "link.txt");
  // A file outside the folder fails with 70, whether it is named directly, reached by "..",
  // reached through the link, or is a system file. A missing file or an empty path fails with 53.
  struct Case {
    std::string path;
    int32_t number;
  } cases[] = {
      {secret, 70},
      {attachments_.path().string() + "/../" + outside.path().filename().string() + "/secret.txt",
       70},
      {(attachments_.path() / "link.txt").string(), 70},
      {"/etc/hostname", 70},
      {(attachments_.path() / "missing.txt").string(), 53},
      {"", 53},
  };
  for (const Case& c : cases) {
    // Each list puts an acceptable file first, so the failure must come from the case's path in
    // second place.
    Failure failure =
        SendFailure("anna@buyer.example", "", "x", Array({Variant(inside), Variant(c.path)}));
    EXPECT_EQ(failure.number(), c.number) << c.path << "\n" << failure.description();
  }
  EXPECT_TRUE(Received().empty());  // a refused file stops the whole mail
}

TEST_F(MailSendTest, NothingIsSentToABlankReceiver) {
  // A receiver of only spaces sends nothing and raises no failure.
  Send("  ", "sender@buyer.example", "x");
  EXPECT_TRUE(Received().empty());
}

TEST_F(MailSendTest, ServerOrSettingsThatFailAreReported) {
  StartServer({"--reject-data"});
  Failure rejected = SendFailure("anna@buyer.example", "", "x");
  EXPECT_NE(rejected.description().find("not accepted"), std::string::npos)
      << rejected.description();
  // The description names the method after " METHOD: ".
  EXPECT_NE(rejected.description().find(" METHOD: TalvoGeneral.Alert.SendMail"), std::string::npos);
  // An unknown SmtpSecurity value fails with a description that names the setting.
  WriteSite(sink_->port(), "<value key=\"SmtpSecurity\">sometimes</value>");
  EXPECT_NE(SendFailure("anna@buyer.example", "", "x").description().find("SmtpSecurity"),
            std::string::npos);
}

// STARTTLS and implicit TLS against a certificate made for the test, with
// and without a login the server requires; a plain client never gets past
// a server that requires STARTTLS.
TEST_F(MailSendTest, TlsAndLoginFollowTheSettings) {
  ScratchFolder tls;
  const TestCertificate certificate = MakeTestCertificate(tls);
  const std::string& cert = certificate.cert;
  const std::string& key = certificate.key;
  TALVO_NEEDS(certificate.made ? "" : "openssl cannot make the test certificate");
  struct Case {
    const char* name;
    const char* server_tls;  // smtp_sink.py option
    const char* security;    // SmtpSecurity
    const char* user;        // SmtpUser (the password is the right one)
    bool accepted;
  } cases[] = {
      {"starttls", "--starttls", "starttls", "talvo", true},
      {"implicit", "--implicit-tls", "implicit", "talvo", true},
      {"no login", "--starttls", "starttls", "", false},
      {"plain client", "--starttls", "none", "talvo", false},
  };
  size_t received = 0;
  for (const Case& c : cases) {
    // A fresh server for each case, always requiring the same login with the correct password.
    StartServer({c.server_tls, cert, key, "--login", "talvo", "s3cret"});
    // SmtpCaFile names the test certificate, so the client can verify the server it made.
    WriteSite(sink_->port(), std::string("<value key=\"SmtpSecurity\">") + c.security +
                                 "</value><value key=\"SmtpUser\">" + c.user +
                                 "</value><value key=\"SmtpPassword\">s3cret</value>"
                                 "<value key=\"SmtpCaFile\">" +
                                 cert + "</value>");
    if (c.accepted) {
      Send("anna@buyer.example", "", c.name);
      ASSERT_EQ(Received().size(), 1u) << c.name;
      EXPECT_EQ(Header(Received()[0], "Subject"), c.name);
    } else {
      EXPECT_NE(SendFailure("anna@buyer.example", "", c.name).description().find("not accepted"),
                std::string::npos)
          << c.name;
      EXPECT_TRUE(Received().empty()) << c.name;
    }
    // Only the two accepted cases add a message each, for a total of 2.
    received += Received().size();
  }
  EXPECT_EQ(received, 2u);
}

TEST_F(MailSendTest, LabelTextsByLocaleWithTheCodeAsFallback) {
  struct Case {
    const char* label;
    int32_t locale;
    const char* text;
  } cases[] = {{"QLBCT0522", 1033, "Dear"},
               {"QLBCT0522", 1031, "Hallo"},
               {"QLBCT0522", 1041, "QLBCT0522"},
               {"QLBCT9999", 1033, "QLBCT9999"},
               {"", 1033, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call("GetI18NText", {Variant(c.label), Variant(c.locale)}).ToString(), c.text)
        << c.label << " " << c.locale;
  }
}

}  // namespace
}  // namespace talvo::testing
