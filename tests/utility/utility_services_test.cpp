// TalvoUtility.Parameter, ErrorHandler and MerexServerWrapper against a real
// site configuration, membership directory and common database.
#include <gtest/gtest.h>

#include "foundation/components/component_host.h"
#include "foundation/errors/error_handler.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/configuration.h"
#include "foundation/values/dictionary.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

// The tests take this as the module's error base: kBase + 1 is labelled "QLBCE0001".
constexpr int32_t kBase = -2147220480;

// Escapes only "&" and "<", enough for the connection text to sit as the content of an XML
// element.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else
      escaped += c;
  }
  return escaped;
}

// Builds on DatabaseTest for database(), Execute and configuration writing; each call looks its
// component up by name again.
class UtilityServicesTest : public testing::DatabaseTest {
 protected:
  Variant Call(const char* prog_id, const char* method, VariantList args = {}) {
    return CallByName(GetComponent(prog_id), method, std::move(args));
  }
  // The failure of a call, or a test failure when it succeeds.
  Failure CallFailure(const char* prog_id, const char* method, VariantList args = {}) {
    try {
      Call(prog_id, method, std::move(args));
    } catch (const Failure& failure) {
      return failure;
    }
    // The test keeps running with a Failure whose number is 0 and whose texts are empty, so any
    // check for text in it fails as well.
    ADD_FAILURE() << method << " did not fail";
    return Failure(0, "", "");
  }
  // The common database is the test database itself, named "MerexCommon".
  std::string CommonDatabase(const std::string& more = "") {
    // Adds a connection named MerexCommon that points at the test database, plus a CONNECTIONS
    // section with its timeouts and cursor location; more is appended after both.
    return "<connection name=\"MerexCommon\">" + Escaped(database().connection_text()) +
           "</connection>\n<section name=\"CONNECTIONS\">"
           "<value key=\"MerexCommonConnection_CommandTimeout\">30</value>"
           "<value key=\"MerexCommonConnection_ConnectionTimeout\">5</value>"
           "<value key=\"MerexCommonConnection_CursorLocation\">3</value></section>" +
           more;
  }
};

TEST_F(UtilityServicesTest, ParameterComesFromTheInstalledProduct) {
  const std::string pellam =
      R"(<application key="Pellam"><section name="GLOBAL"><value key="ORIGINATINGEMAIL">p@x</value></section></application>)";
  const std::string norde =
      R"(<application key="Norde"><section name="NORDEPARAMETERS"><value key="ORIGINATINGEMAIL">n@x</value></section></application>)";
  struct Case {
    std::string configuration, parameter, expected;
  } cases[] = {
      {"", "ORIGINATINGEMAIL", ""},                 // neither product: nothing is read
      {pellam, "ORIGINATINGEMAIL", "p@x"},          // Pellam: section GLOBAL
      {norde, "ORIGINATINGEMAIL", "n@x"},           // Norde: NORDEPARAMETERS
      {pellam + norde, "ORIGINATINGEMAIL", "n@x"},  // both: Norde wins
      {pellam + norde, "FTP_PORT", ""},             // a parameter the section lacks
  };
  for (const Case& c : cases) {
    // Each case rewrites the whole configuration before calling, so no case depends on the one
    // before it.
    database().WriteConfiguration(c.configuration);
    EXPECT_EQ(Call("TalvoUtility.Parameter", "GetParameter", {Variant(c.parameter)}).ToString(),
              c.expected)
        << c.configuration;
  }
}

TEST_F(UtilityServicesTest, ParameterFailureNamesTheParameter) {
  // Norde is installed but its configuration file is gone halfway: the
  // configuration component fails, and the failure says what was read.
  database().WriteConfiguration(R"(<application key="Norde"/>)");
  ObjectPtr parameter = GetComponent("TalvoUtility.Parameter");
  // The path is changed after the component is fetched and names a file that is never written, so
  // the configuration read inside GetParameter fails.
  framework::SetConfigurationPath(database().folder() + "/nowhere.xml");
  try {
    CallByName(parameter, "GetParameter", {Variant("FTP_SERVER_ADDRESS")});
    FAIL() << "an unreadable configuration must fail";
  } catch (const Failure& failure) {
    // The description carries the method tag and an INFO text naming the parameter that was being
    // read.
    EXPECT_NE(failure.description().find(" METHOD: TalvoUtility.Parameter.GetParameter"),
              std::string::npos);
    EXPECT_NE(failure.description().find(" INFO: Retrieving FTP_SERVER_ADDRESS failed"),
              std::string::npos);
  }
}

TEST_F(UtilityServicesTest, ErrorLabelCodes) {
  struct Case {
    int32_t number;
    const char* label;
  } cases[] = {{kBase + 1, "QLBCE0001"},      {kBase + 153, "QLBCE0153"},
               {kBase + 9998, "QLBCE9998"},   {kBase + 10000, "QLBCE10000"},
               {kBase + 12345, "QLBCE12345"}, {static_cast<int32_t>(0x8004FFFF), "QLBCE64511"}};
  // Offsets below 10000 are padded to four digits and larger ones are written in full (kBase +
  // 12345 gives "QLBCE12345"); 0x8004FFFF is kBase + 64511, the highest number that still has a
  // label.
  for (const Case& c : cases) {
    EXPECT_EQ(
        Call("TalvoUtility.ErrorHandler", "GetErrorLabelCode", {Variant(c.number)}).ToString(),
        c.label);
  }
}

TEST_F(UtilityServicesTest, NumbersOutsideTheModuleHaveNoLabel) {
  // Including those whose difference from the base leaves 32 bits.
  for (int32_t number :
       {kBase, kBase - 1, INT32_MIN, INT32_MAX, 5, 0, -1, static_cast<int32_t>(0x80050000)}) {
    Failure failure =
        CallFailure("TalvoUtility.ErrorHandler", "GetErrorLabelCode", {Variant(number)});
    // Each number fails with kInvalidProcedureCall, and its description says "has no label" and
    // names the method.
    EXPECT_EQ(failure.number(), err::kInvalidProcedureCall) << number;
    EXPECT_NE(failure.description().find("has no label"), std::string::npos) << number;
    EXPECT_NE(failure.description().find(" METHOD: TalvoUtility.ErrorHandler.GetErrorLabelCode"),
              std::string::npos);
  }
}

TEST_F(UtilityServicesTest, TalvoErrorsAreTheFirst9998AboveTheBase) {
  struct Case {
    int32_t number;
    bool own;
  } cases[] = {{kBase, false},       {kBase + 1, true},  {-2147210482, true},
               {-2147210481, false}, {5, false},         {91, false},
               {INT32_MIN, false},   {INT32_MAX, false}, {kBase - 1, false}};
  // -2147210482 is kBase + 9998, the last of the module's own errors, and -2147210481 is one past
  // it; labels therefore reach further than this range.
  for (const Case& c : cases) {
    EXPECT_EQ(Call("TalvoUtility.ErrorHandler", "CheckIfTalvoError", {Variant(c.number)}).ToBool(),
              c.own)
        << c.number;
  }
  EXPECT_EQ(Call("TalvoUtility.ErrorHandler", "GetTalvoIdentifier").ToString(), "Talvo Contracts");
}

TEST_F(UtilityServicesTest, SiteUrlFollowsTheSslMode) {
  struct Case {
    const char* mode;
    const char* url;
  } cases[] = {{"None", "http://plain.example/talvo/"},
               {"none", "http://plain.example/talvo/"},
               {"Full", "https://secure.example/talvo/"},
               {"", "https://secure.example/talvo/"}};
  for (const Case& c : cases) {
    database().WriteConfiguration(
        std::string("<section name=\"COMMONPARAMETERS\"><value key=\"SSLMODE\">") + c.mode +
        "</value></section><section name=\"GLOBAL\">"
        "<value key=\"NONSECUREHOSTNAME\">plain.example</value>"
        "<value key=\"SECUREHOSTNAME\">secure.example</value>"
        "<value key=\"APPLICATIONDIRECTORY\">talvo</value></section>");
    // Among these cases only "None", in any letter case, gives http with NONSECUREHOSTNAME; "Full"
    // and an empty mode give https with SECUREHOSTNAME, and APPLICATIONDIRECTORY follows between
    // slashes.
    EXPECT_EQ(Call("TalvoUtility.MerexServerWrapper", "GetSiteUrl").ToString(), c.url) << c.mode;
  }
}

TEST_F(UtilityServicesTest, UserObjectIsBoundOrTheCallFails) {
  testing::ScratchFolder site;
  // The site file in a scratch folder holds a MEMBERSHIP section and a directory with one user,
  // whose mail and locale the user object must return.
  site.Write("siteConfiguration.xml", R"(<siteConfiguration>
  <section name="MEMBERSHIP">
    <value key="MemScriptUser">cn=script</value>
    <value key="MemScriptCode">s3cret</value>
    <value key="LDAPRoot">o=talvo</value>
  </section>
  <directory><user id="jdoe" mail="jdoe@example.org" localeId="1031"/></directory>
</siteConfiguration>)");
  // The application entry's site points its configDir at the scratch folder, which is how
  // GetUserObject finds the site file.
  database().WriteConfiguration("<application key=\"Norde\"><site id=\"1\" configDir=\"" +
                                site.path().string() + "\"/></application>");
  ObjectPtr user =
      Call("TalvoUtility.MerexServerWrapper", "GetUserObject", {Variant("jdoe")}).AsObject();
  // Stops the test here, so the property calls below never run on a null object.
  ASSERT_TRUE(user);
  EXPECT_EQ(CallByName(user, "MailAddress").ToString(), "jdoe@example.org");
  EXPECT_EQ(CallByName(user, "LocaleID").ToLong(), 1031);

  Failure failure =
      CallFailure("TalvoUtility.MerexServerWrapper", "GetUserObject", {Variant("nobody")});
  EXPECT_NE(failure.description().find(" METHOD: TalvoUtility.MerexServerWrapper.GetUserObject"),
            std::string::npos);
  EXPECT_NE(failure.description().find(
                " INFO: User Object could not be loaded for user : nobody. Check if this user "
                "exists!!"),
            std::string::npos);
}

TEST_F(UtilityServicesTest, LanguageChoiceInDescriptionOrder) {
  // Rows are inserted out of order; the dictionary must come back sorted, which here matches both
  // description order and ascending locale numbers.
  database().WriteConfiguration(CommonDatabase());
  Execute("INSERT INTO INSTALLEDLANGUAGE (LOCALEID, LANGUAGEDESCRIPTION) VALUES (1033, 'English')");
  Execute("INSERT INTO INSTALLEDLANGUAGE (LOCALEID, LANGUAGEDESCRIPTION) VALUES (1031, 'Deutsch')");
  Execute(
      "INSERT INTO INSTALLEDLANGUAGE (LOCALEID, LANGUAGEDESCRIPTION) VALUES (1036, 'Francais')");
  DictionaryPtr choice =
      Call("TalvoUtility.MerexServerWrapper", "usrCreateLanguageChoice").AsDictionary();
  ASSERT_EQ(choice->Count(), 3);
  std::vector<std::pair<std::string, std::string>> entries;
  for (const Dictionary::Entry& entry : choice->entries()) {
    // Keys are checked to be texts, not numbers, so lookups such as Item(Variant("1041")) find
    // them.
    ASSERT_TRUE(entry.key.IsString());  // keys are texts, as the pages look them up
    entries.emplace_back(entry.key.ToString(), entry.value.ToString());
  }
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{
                         {"1031", "Deutsch"}, {"1033", "English"}, {"1036", "Francais"}}));
}

TEST_F(UtilityServicesTest, LanguageChoiceFailures) {
  // A locale listed twice.
  database().WriteConfiguration(CommonDatabase());
  Execute("INSERT INTO INSTALLEDLANGUAGE (LOCALEID, LANGUAGEDESCRIPTION) VALUES (1033, 'English')");
  Execute("INSERT INTO INSTALLEDLANGUAGE (LOCALEID, LANGUAGEDESCRIPTION) VALUES (1033, 'US')");
  // The same locale listed twice adds one dictionary key twice, which fails with kKeyAlreadyExists
  // and names the method.
  Failure twice = CallFailure("TalvoUtility.MerexServerWrapper", "usrCreateLanguageChoice");
  EXPECT_EQ(twice.number(), err::kKeyAlreadyExists);
  EXPECT_NE(twice.description().find("usrCreateLanguageChoice"), std::string::npos);

  // No common database configured: the connection's own failure says so.
  database().WriteConfiguration();
  Failure unconfigured = CallFailure("TalvoUtility.MerexServerWrapper", "usrCreateLanguageChoice");
  EXPECT_NE(unconfigured.description().find("MerexCommon"), std::string::npos);
  EXPECT_NE(unconfigured.description().find(
                " METHOD: TalvoUtility.MerexServerWrapper.getMerexCommonConnection"),
            std::string::npos);
}

TEST_F(UtilityServicesTest, CommonDatabaseOfTheMerexServerApplication) {
  // The application's connection wins over a top-level one of that name.
  database().WriteConfiguration(
      "<connection name=\"MerexCommon\">sqlite:/nonexistent/folder/x.db</connection>"
      "<application key=\"MerexServer\">" +
      CommonDatabase() + "</application>");
  Execute("INSERT INTO INSTALLEDLANGUAGE (LOCALEID, LANGUAGEDESCRIPTION) VALUES (1041, 'Nihongo')");
  DictionaryPtr choice =
      Call("TalvoUtility.MerexServerWrapper", "usrCreateLanguageChoice").AsDictionary();
  EXPECT_EQ(choice->Item(Variant("1041")).ToString(), "Nihongo");
}

}  // namespace
}  // namespace talvo
