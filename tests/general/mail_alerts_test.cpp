// SendMailAlerts against a real SMTP server on loopback: what goes out,
// in which language, to whom, and which alerts end up marked as mailed.
#include <gtest/gtest.h>

#include "tests/support/mail_fixture.h"

namespace talvo::testing {
namespace {

// Fixture for the SendMailAlerts tests. Each test inserts ALERT rows with InsertMailAlert, runs
// the job, then reads back through Received what the loopback server took in. Received keeps
// counting across runs against the same server, so a repeat Run that sends nothing leaves the
// count unchanged.
class MailAlertsTest : public MailTest {
 protected:
  // The job takes no arguments and picks the pending alerts itself, so a test steers it only
  // through the rows it inserts.
  void Run() { Call("SendMailAlerts"); }
  // Boundary moment for the pending-window cases. An activation at exactly this second counts as
  // reached and an expiration at it as not yet passed; one second later or earlier reverses each.
  const DateTime kNow = DateTime::FromParts(2026, 12, 11, 10, 15, 30);
};

// Two alerts share one sender. The checks show that the receiver's language picks the subject,
// greeting and closing. They also show that a SENDERID supplies both the envelope sender and the
// From header.
TEST_F(MailAlertsTest, ComposesEachMailInTheReceiversLanguage) {
  int32_t to_anna =
      InsertMailAlert({{"RECEIVERID", Variant("anna")}, {"SENDERID", Variant("sender")}});
  int32_t to_ben = InsertMailAlert({{"RECEIVERID", Variant("ben")},
                                    {"SENDERID", Variant("sender")},
                                    {"NOTIFICATIONTYPE", Variant(int32_t{3})},
                                    {"DOCUMENTLINEID", Variant("3")}});
  Run();
  auto messages = Received();
  // One message per pending alert, with nothing merged, and they arrive ordered by receiver.
  ASSERT_EQ(messages.size(), 2u);
  // Ordered by receiver: anna, then ben.
  const auto& english = messages[0];
  // rcpt_tos is the envelope recipient list as the server logged it, checked apart from the To
  // header.
  EXPECT_EQ(english.summary["rcpt_tos"], nlohmann::json::array({"anna@buyer.example"}));
  EXPECT_EQ(english.summary["mail_from"], "sender@buyer.example");
  EXPECT_EQ(Header(english, "From"), "sender@buyer.example");
  EXPECT_EQ(Header(english, "To"), "anna@buyer.example");
  EXPECT_EQ(Header(english, "Subject"), "Talvo alert: Contract-100");
  EXPECT_EQ(english.summary["content_type"], "multipart/mixed");
  EXPECT_NE(Header(english, "Date"), "<none>");
  // The Message-ID ends in the sender's domain.
  EXPECT_NE(Header(english, "Message-ID").find("@buyer.example>"), std::string::npos);
  // The first part is the text body, sent as UTF-8 in base64.
  EXPECT_EQ(english.summary["parts"][0]["charset"], "utf-8");
  EXPECT_EQ(english.summary["parts"][0]["encoding"], "base64");
  // A rule of 100 dashes separates the alert text from its link.
  const std::string line = std::string(100, '-');
  // Lines end in CRLF. The link carries ID=100, the alert's DOCUMENTHEADERID, which also closes
  // the subject as "-100"; this alert has no line id to append.
  EXPECT_EQ(BodyText(english),
            "Dear Anna Berg,\r\nthere is news for you.\r\n\r\n"
            "The quantity of the contract is exceeded.\r\n" +
                line +
                "\r\nOpen it here:\r\n"
                "http://host.example/app/Talvo/bil/contract/asp/ContractHeaderAndLine.asp?ID=100"
                "\r\n\r\nThe suite:\r\nhttp://host.example/app/\r\n\r\nRegards");

  const auto& german = messages[1];
  EXPECT_EQ(Header(german, "To"), "ben@lieferant.example");
  // With DOCUMENTLINEID 3 the subject suffix grows from "-100" to "-100/3".
  EXPECT_EQ(Header(german, "Subject"), "Talvo-Meldung: Vertrag über Äpfel-100/3");
  // The non-ASCII subject is sent as a UTF-8 base64 encoded word; Header returns the decoded text.
  EXPECT_NE(german.raw.find("Subject: =?UTF-8?B?"), std::string::npos);
  // rfind with position 0 returning 0 means the body starts with the German greeting.
  EXPECT_EQ(BodyText(german).rfind("Hallo Ben Müller,\r\nes gibt Neuigkeiten für Sie.", 0), 0u);
  EXPECT_NE(BodyText(german).find("Grüße"), std::string::npos);

  EXPECT_TRUE(MailSent(to_anna));
  EXPECT_TRUE(MailSent(to_ben));
  // The second run finds nothing pending, so it sends nothing and the server still counts two
  // messages.
  Run();  // nothing is pending any more
  EXPECT_EQ(Received().size(), 2u);
}

// When an alert row carries its own SUBJECT and BODY, those texts go out unchanged. With no
// SENDERID, the envelope sender is the site's noreply address.
TEST_F(MailAlertsTest, RaisersTextsGoOutAsWrittenFromTheSiteAddressWithoutSender) {
  int32_t written = InsertMailAlert({{"RECEIVERID", Variant("ben")},
                                     {"SUBJECT", Variant("Preis geändert")},
                                     {"BODY", Variant("Bitte prüfen.\r\nDanke")}});
  Run();
  auto messages = Received();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(Header(messages[0], "Subject"), "Preis geändert");
  EXPECT_EQ(BodyText(messages[0]), "Bitte prüfen.\r\nDanke");
  EXPECT_EQ(messages[0].summary["mail_from"], "noreply@talvo.example");
  EXPECT_TRUE(MailSent(written));
}

TEST_F(MailAlertsTest, OnlyAlertsPendingNowAreMailed) {
  const DateTime second_later = DateTime::FromParts(2026, 12, 11, 10, 15, 31);
  const DateTime second_earlier = DateTime::FromParts(2026, 12, 11, 10, 15, 29);
  struct Case {
    const char* name;
    std::initializer_list<std::pair<const char*, Variant>> columns;
    bool mailed;
  };
  // Each case changes one column of a default mail alert. "already-mailed" starts with MAILSENT 1,
  // so it stays marked even though no message goes out for it.
  const Case cases[] = {
      {"active-now", {{"ACTIVATIONDATE", Variant(kNow)}}, true},
      {"active-in-a-second", {{"ACTIVATIONDATE", Variant(second_later)}}, false},
      {"expires-now", {{"EXPIRATIONDATE", Variant(kNow)}}, true},
      {"expired-a-second-ago", {{"EXPIRATIONDATE", Variant(second_earlier)}}, false},
      {"no-expiration", {{"EXPIRATIONDATE", Variant::Null()}}, true},
      {"flagged-expired", {{"EXPIRED", Variant(int32_t{1})}}, false},
      {"web-only", {{"NOTIFICATIONTYPE", Variant(int32_t{1})}}, false},
      {"web-and-mail", {{"NOTIFICATIONTYPE", Variant(int32_t{3})}}, true},
      {"already-mailed", {{"MAILSENT", Variant(int32_t{1})}}, false},
  };
  std::vector<int32_t> ids;
  for (const Case& c : cases) {
    int32_t id = InsertMailAlert(c.columns);
    // The case name becomes the row's SUBJECT. Because raiser texts go out as written, each
    // received Subject header names its case.
    Execute("UPDATE ALERT SET SUBJECT = " + db::SqlString(c.name) +
            " WHERE ALERTERID = " + std::to_string(id));
    ids.push_back(id);
  }
  Run();
  std::set<std::string> subjects;
  for (const auto& message : Received()) subjects.insert(Header(message, "Subject"));
  for (size_t i = 0; i < ids.size(); ++i) {
    // Exactly one message for each mailed case and none for the others. For example,
    // NOTIFICATIONTYPE 1 ("web-only") gets nothing, while 3 ("web-and-mail") is mailed.
    EXPECT_EQ(subjects.count(cases[i].name), cases[i].mailed ? 1u : 0u) << cases[i].name;
    // Every skipped alert must stay unmarked, except "already-mailed", whose flag was set before
    // the run.
    EXPECT_EQ(MailSent(ids[i]), cases[i].mailed || std::string(cases[i].name) == "already-mailed")
        << cases[i].name;
  }
}

// dora has no address, zeno is an unknown receiver and ghost is an unknown sender. Each failure
// holds back only its own alert, so carl's still goes.
TEST_F(MailAlertsTest, AlertsThatCannotBeMailedStayPendingWhileTheOthersGo) {
  int32_t no_address = InsertMailAlert({{"RECEIVERID", Variant("dora")}});
  int32_t unknown_receiver = InsertMailAlert({{"RECEIVERID", Variant("zeno")}});
  int32_t unknown_sender =
      InsertMailAlert({{"RECEIVERID", Variant("anna")}, {"SENDERID", Variant("ghost")}});
  int32_t good = InsertMailAlert({{"RECEIVERID", Variant("carl")}});
  Run();
  auto messages = Received();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(Header(messages[0], "To"), "carl@buyer.example");
  EXPECT_TRUE(MailSent(good));
  // Unmarked alerts stay pending for a later run.
  EXPECT_FALSE(MailSent(no_address));
  EXPECT_FALSE(MailSent(unknown_receiver));
  EXPECT_FALSE(MailSent(unknown_sender));
}

TEST_F(MailAlertsTest, RefusedRecipientStaysPendingAndIsMailedOnALaterRun) {
  // This server refuses one recipient address and accepts the rest.
  StartServer({"--refuse", "ben@lieferant.example"});
  int32_t to_anna = InsertMailAlert({{"RECEIVERID", Variant("anna")}});
  int32_t to_ben = InsertMailAlert({{"RECEIVERID", Variant("ben")}});
  int32_t to_carl = InsertMailAlert({{"RECEIVERID", Variant("carl")}});
  Run();
  // anna and carl arrive in the same run that ben's refusal interrupts, so a refusal affects only
  // its own message.
  EXPECT_EQ(Received().size(), 2u);
  EXPECT_TRUE(MailSent(to_anna));
  EXPECT_FALSE(MailSent(to_ben));
  EXPECT_TRUE(MailSent(to_carl));

  // A fresh server without the refusal; Received now counts only this server's messages.
  StartServer();
  Run();
  auto messages = Received();
  // Only ben's alert goes out. anna's and carl's are already marked and are not sent again.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(Header(messages[0], "To"), "ben@lieferant.example");
  EXPECT_TRUE(MailSent(to_ben));
}

// Both ways a send can fail leave the alert unmarked: the server rejecting DATA, and no listener
// on the configured port.
TEST_F(MailAlertsTest, UnreachableOrRejectingServerMarksNothing) {
  int32_t id = InsertMailAlert({{"RECEIVERID", Variant("anna")}});
  StartServer({"--reject-data"});
  Run();
  EXPECT_TRUE(Received().empty());
  EXPECT_FALSE(MailSent(id));
  // The port is read before the server is destroyed, so the site settings can then point at a port
  // nobody listens on.
  const int closed_port = sink_->port();
  sink_.reset();  // nobody listens there now
  WriteSite(closed_port);
  Run();
  EXPECT_FALSE(MailSent(id));
}

TEST_F(MailAlertsTest, FamilyNameFirstForJapaneseAndLabelCodesWhereUntranslated) {
  // carl's alert has no line id but revision 2, so the subject suffix becomes "-100/2", the
  // revision taking the place the line id had in "-100/3".
  InsertMailAlert({{"RECEIVERID", Variant("carl")},
                   {"DOCUMENTLINEID", Variant::Null()},
                   {"REVISION", Variant("2")}});
  Run();
  auto messages = Received();
  ASSERT_EQ(messages.size(), 1u);
  // carl's locale has no texts for these labels, so the codes themselves make up the subject.
  EXPECT_EQ(Header(messages[0], "Subject"), "QLBCT0518QLBCT0001-100/2");
  // After the greeting code comes the family name, Sato, and only then the given name.
  EXPECT_EQ(BodyText(messages[0]).rfind("QLBCT0522 Sato Carl,\r\nQLBCT0523", 0), 0u);
}

TEST_F(MailAlertsTest, LinksFollowTheDocumentTypeAndItsFacts) {
  ObjectPtr responses = GetComponent("NordeResponse.RFIResponse");
  // Response 41 gets the value 7 and response 42 gets null. The two type-21 cases below then link
  // to different pages: RFIResponse.asp for 41 and InternalRFIResponseDetails.asp for 42.
  CallByName(responses, "SetResponse", {Variant(int32_t{41}), Variant(int32_t{7})});
  CallByName(responses, "SetResponse", {Variant(int32_t{42}), Variant::Null()});
  struct Case {
    const char* receiver;
    int32_t type;
    const char* header;
    const char* line;
    const char* revision;
    std::string link;
  };
  const std::string site = kSite;
  // The link depends on ALERTTYPE, the ids and the receiver. Type 20 for header 5 sends ben to the
  // sil page and carl to the internal bil page with Origin=5. The type-9 link writes its dots as
  // %2E.
  const Case cases[] = {
      {"anna", 9, "77", "", "2",
       "http://host%2Eexample/app/Norde/bil/response/ASP/QuotationLineList%2Easp?Origin=2&DocType=2"
       "&Id=77&Revision=2"},
      {"anna", 11, "1042", "3", "",
       site + "Talvo/bil/contract/asp/ContractLineDetail.asp?ID=1042&ID1=3"},
      {"anna", 21, "41", "", "", site + "Norde/bil/response/ASP/RFIResponse.asp?Id=41"},
      {"anna", 21, "42", "", "",
       site + "Norde/bil/response/ASP/InternalRFIResponseDetails.asp?Id=42"},
      {"ben", 20, "5", "", "", site + "Norde/sil/response/ASP/ViewRFIDetails.asp?Id=5"},
      {"carl", 20, "5", "", "",
       site + "Norde/bil/Response/ASP/ViewInternalRFIDetails.asp?Id=5&Origin=5"},
  };
  for (const Case& c : cases) {
    // Insert and run one alert at a time, so the last received message always belongs to the
    // current case.
    int32_t id =
        InsertMailAlert({{"RECEIVERID", Variant(c.receiver)},
                         {"ALERTTYPE", Variant(c.type)},
                         {"DOCUMENTHEADERID", Variant(c.header)},
                         {"DOCUMENTLINEID", *c.line ? Variant(c.line) : Variant::Null()},
                         {"REVISION", *c.revision ? Variant(c.revision) : Variant::Null()}});
    Run();
    auto messages = Received();
    ASSERT_FALSE(messages.empty());
    // The link must stand on a line of its own, between two CRLFs.
    EXPECT_NE(BodyText(messages.back()).find("\r\n" + c.link + "\r\n"), std::string::npos)
        << c.type << " " << c.header << "\n"
        << BodyText(messages.back());
    EXPECT_TRUE(MailSent(id));
  }
}

}  // namespace
}  // namespace talvo::testing
