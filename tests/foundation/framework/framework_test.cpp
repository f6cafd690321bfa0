/*
 * Exercises the Merex.Configuration component against a scratch install: connection strings at the
 * top level and per application, sections, sites and site files. The file also covers the log
 * writer, user lookup from a site's directory, and two helpers that turn enumeration numbers into
 * text. SetUp writes a site file and talvo.xml and points the framework at talvo.xml. Reads that
 * should see one application's overrides need SetApplication to be called first. Relative paths in
 * the configuration resolve against its folder, as the expected connection strings show, and
 * TearDown clears the path so later tests start with none.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/all_components.h"
#include "foundation/components/component_host.h"
#include "foundation/components/general.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/configuration.h"
#include "foundation/values/dictionary.h"
#include "tests/support/scratch_folder.h"

namespace talvo {
namespace {

// A site with two applications, a site folder with a membership directory
// and a log file, written to a scratch folder.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllComponents();
    // The site folder holds a MEMBERSHIP section and a directory with one user. These values are
    // read back by the site-file and user-object tests.
    folder_.Write("sites/main/siteConfiguration.xml", R"(<siteConfiguration>
  <section name="MEMBERSHIP">
    <value key="MemScriptUser">cn=script</value>
    <value key="MemScriptCode">s3cret</value>
    <value key="LDAPRoot">LDAP_ROOT</value>
  </section>
  <directory>
    <user id="jdoe" mail="jdoe@example.org" localeId="1033" givenName="Jane" types="2,3"/>
  </directory>
</siteConfiguration>)");
    // Pellam overrides Ledra with a relative SQLite file and Norde with a network string. The
    // top-level Ledra applies when no application has been chosen.
    config_ = folder_.Write("talvo.xml", R"(<talvo>
  <log file="logs/talvo.log"/>
  <connection name="Ledra">sqlite:data/top.db</connection>
  <section name="GENERAL"><value key="Shared">top</value></section>
  <application key="Pellam">
    <connection name="Ledra">sqlite:pellam.db</connection>
  </application>
  <application key="Norde">
    <connection name="Ledra">postgresql://u:pw@127.0.0.1/talvo</connection>
    <section name="CONNECTIONS"><value key="LedraConnection_CommandTimeout">45</value></section>
    <site id="1" configDir="sites/main"/>
  </application>
</talvo>)");
    // The log folder must exist for LogWritesOneStructuredEntryPerCall, because talvo.xml names
    // logs/talvo.log.
    std::filesystem::create_directories(folder_.path() / "logs");
    framework::SetConfigurationPath(config_);
  }
  void TearDown() override { framework::SetConfigurationPath(""); }

  // A null application skips SetApplication, so the component answers from the top-level entries.
  std::string LedraOf(const char* application) {
    ObjectPtr configuration = GetComponent("Merex.Configuration");
    if (application)
      CallByName(configuration, "SetApplication", {Variant(application), Variant(int32_t{0})});
    return CallByName(configuration, "GetConnectionString", {Variant("Ledra")}).ToString();
  }

  std::vector<nlohmann::json> LogEntries() {
    std::vector<nlohmann::json> entries;
    std::ifstream log(folder_.File("logs/talvo.log"));
    for (std::string line; std::getline(log, line);) {
      if (!line.empty()) entries.push_back(nlohmann::json::parse(line));
    }
    return entries;
  }

  testing::ScratchFolder folder_;
  std::string config_;
};

TEST_F(FrameworkTest, ConfigurationReadsApplicationsConnectionsAndSections) {
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  EXPECT_TRUE(CallByName(configuration, "HasApplication", {Variant("Norde")}).ToBool());
  EXPECT_FALSE(CallByName(configuration, "HasApplication", {Variant("Ulmo")}).ToBool());
  // A relative sqlite: path is made absolute against the configuration's folder, so data/top.db
  // becomes the scratch folder path plus /data/top.db.
  EXPECT_EQ(LedraOf(nullptr), "sqlite:" + folder_.File("data/top.db"));
  EXPECT_EQ(LedraOf("Pellam"), "sqlite:" + folder_.File("pellam.db"));
  // Strings that are not SQLite paths pass through unchanged.
  EXPECT_EQ(LedraOf("Norde"), "postgresql://u:pw@127.0.0.1/talvo");

  CallByName(configuration, "SetApplication", {Variant("Norde"), Variant(int32_t{0})});
  // With Norde chosen, its own CONNECTIONS section is found, while GENERAL comes from the
  // top-level section because Norde has none.
  EXPECT_EQ(CallByName(configuration, "GetValue",
                       {Variant("CONNECTIONS"), Variant("LedraConnection_CommandTimeout")})
                .ToLong(),
            45);
  EXPECT_EQ(
      CallByName(configuration, "GetValue", {Variant("GENERAL"), Variant("Shared")}).ToString(),
      "top");
  // A key missing from a section gives an Empty variant, not a failure.
  EXPECT_TRUE(
      CallByName(configuration, "GetValue", {Variant("GENERAL"), Variant("None")}).IsEmpty());
  // The install directory is the folder that holds the configuration file.
  EXPECT_EQ(CallByName(configuration, "GetInstallDir").ToString(), folder_.path().string());
}

TEST_F(FrameworkTest, SitesAndSiteFilesWithBackslashPaths) {
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  // Sites are keyed by their id as text, here "1" for the only site of Norde.
  DictionaryPtr sites = CallByName(configuration, "GetSites", {Variant("Norde")}).AsDictionary();
  ASSERT_TRUE(sites->Exists(Variant("1")));
  std::string dir = CallByName(sites->Item(Variant("1")).AsObject(), "ConfigDir").ToString();
  EXPECT_EQ(dir, folder_.File("sites/main"));
  // A backslash is accepted as a path separator when the site file is loaded.
  CallByName(configuration, "LoadSiteFile", {Variant(dir + "\\siteConfiguration.xml")});
  EXPECT_EQ(CallByName(configuration, "GetValue", {Variant("MEMBERSHIP"), Variant("MemScriptCode")})
                .ToString(),
            "s3cret");
}

// Site files come only from the configuration's folder and its sites'
// folders, however the path is written; a path outside fails alike whether
// or not the file exists, so the answer tells nothing about other files.
TEST_F(FrameworkTest, SiteFilesAreReadOnlyFromTheSiteFolders) {
  testing::ScratchFolder elsewhere;
  const std::string outside = elsewhere.Write("siteConfiguration.xml", "<siteConfiguration/>");
  // The links inside the site folder lead outside it, so the check must follow links rather than
  // compare path text.
  std::filesystem::create_symlink(outside, folder_.File("sites/main/linked.xml"));
  std::filesystem::create_directory_symlink(elsewhere.path(), folder_.File("sites/main/away"));
  const std::string site = folder_.File("sites/main");
  // The refused paths cover absolute system files, an existing file and a missing file outside,
  // ".." escapes written with either separator, a linked file, a linked directory, and directories
  // instead of files.
  const std::string refused[] = {
      "/etc/passwd",
      "/etc/shadow",
      outside,
      elsewhere.File("absent.xml"),
      site + "/../../../" + elsewhere.path().filename().string() + "/siteConfiguration.xml",
      site + "\\..\\..\\..\\..\\etc\\passwd",
      site + "/linked.xml",
      site + "/away/siteConfiguration.xml",
      site + "/../../..",
      folder_.path().string(),
  };
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  for (const std::string& path : refused) {
    try {
      CallByName(configuration, "LoadSiteFile", {Variant(path)});
      ADD_FAILURE() << path << " was read";
    } catch (const Failure& failure) {
      // The message is identical for every refused path, so it never reveals whether the file
      // exists.
      EXPECT_EQ(failure.description(), "The site file '" + path +
                                           "' is not in the folder of the configuration or of "
                                           "one of its sites")
          << path;
    }
  }
  // Inside: the site's folder (written with ".." that stays inside) and
  // the configuration's own folder.
  folder_.Write("extra.xml",
                R"(<siteConfiguration><section name="X"><value key="Y">z</value></section>
                   </siteConfiguration>)");
  // A ".." that leads back into the site folder is accepted.
  CallByName(configuration, "LoadSiteFile", {Variant(site + "/../main/siteConfiguration.xml")});
  CallByName(configuration, "LoadSiteFile", {Variant(folder_.File("extra.xml"))});
  EXPECT_EQ(CallByName(configuration, "GetValue", {Variant("X"), Variant("Y")}).ToString(), "z");
  // Loading extra.xml added section X and kept MEMBERSHIP from the site file loaded just before
  // it.
  EXPECT_EQ(CallByName(configuration, "GetValue", {Variant("MEMBERSHIP"), Variant("LDAPRoot")})
                .ToString(),
            "LDAP_ROOT");
}

TEST_F(FrameworkTest, MissingOrMalformedFileNamesTheFile) {
  // The configuration is read when the component is created, so a bad path fails at GetComponent
  // itself.
  framework::SetConfigurationPath(folder_.File("absent.xml"));
  try {
    GetComponent("Merex.Configuration");
    FAIL() << "a missing file must fail";
  } catch (const Failure& failure) {
    EXPECT_NE(failure.description().find("absent.xml"), std::string::npos);
    EXPECT_NE(failure.description().find("does not exist"), std::string::npos);
  }
  // The unclosed section element makes this file malformed XML.
  framework::SetConfigurationPath(folder_.Write("bad.xml", "<talvo><section></talvo>"));
  try {
    GetComponent("Merex.Configuration");
    FAIL() << "a malformed file must fail";
  } catch (const Failure& failure) {
    EXPECT_NE(failure.description().find("bad.xml"), std::string::npos);
    EXPECT_NE(failure.description().find("malformed"), std::string::npos);
  }
}

TEST_F(FrameworkTest, UnknownConnectionFails) {
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  EXPECT_THROW(CallByName(configuration, "GetConnectionString", {Variant("Nowhere")}), Failure);
}

TEST_F(FrameworkTest, LogWritesOneStructuredEntryPerCall) {
  // Fixing the clock makes the entry's time predictable. It is reset before any assertion, so a
  // failed check cannot leave the clock fixed for later tests.
  Clock::Set(DateTime::FromParts(2026, 12, 11, 8, 0, 0));
  ObjectPtr log = GetComponent("Merex.Log");
  // The CRLF inside the message survives in a single log line, because JSON escapes it.
  CallByName(log, "WriteEntry",
             {Variant("Src"), Variant("line one\r\nline two"), Variant(int32_t{0}), Variant()});
  Clock::Set(std::nullopt);
  auto entries = LogEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["source"], "Src");
  EXPECT_EQ(entries[0]["message"], "line one\r\nline two");
  EXPECT_EQ(entries[0]["time"], "2026-12-11 08:00:00");
}

TEST_F(FrameworkTest, UserObjectForKnownAndUnknownUsers) {
  // The user comes from the directory in the Norde site's file. types="2,3" makes IsUserType true
  // for 3 and false for 1.
  ObjectPtr user = GetUserObject("jdoe");
  ASSERT_TRUE(user);
  EXPECT_EQ(CallByName(user, "MailAddress").ToString(), "jdoe@example.org");
  EXPECT_EQ(CallByName(user, "LocaleID").ToLong(), 1033);
  EXPECT_TRUE(CallByName(user, "IsUserType", {Variant(int32_t{3})}).ToBool());
  EXPECT_FALSE(CallByName(user, "IsUserType", {Variant(int32_t{1})}).ToBool());
  EXPECT_EQ(GetUserObject("nobody"), nullptr);  // no failure, no object
}

TEST_F(FrameworkTest, UserObjectBindNameWithoutLdapRootHasNoComma) {
  folder_.Write("sites/main/siteConfiguration.xml", R"(<siteConfiguration>
  <section name="MEMBERSHIP">
    <value key="MemScriptUser">cn=script</value>
    <value key="MemScriptCode">s3cret</value>
    <value key="LDAPRoot"></value>
  </section>
  <directory><user id="jdoe"/></directory>
</siteConfiguration>)");
  // The user is created directly, so setServerInfo and BindAs can be called without going through
  // GetUserObject.
  ObjectPtr user = CreateDirect("MerexMembership.User");
  CallByName(user, "setServerInfo", {Variant(folder_.File("sites/main/siteConfiguration.xml"))});
  // With LDAPRoot empty, a bind name that ends in a comma is refused.
  EXPECT_THROW(
      CallByName(user, "BindAs", {Variant("jdoe"), Variant("cn=script,"), Variant("s3cret")}),
      Failure);
  // An empty LDAP root does not stop GetUserObject from finding the user.
  EXPECT_NE(GetUserObject("jdoe"), nullptr);
}

TEST_F(FrameworkTest, UserObjectFailsWhenTheSiteCannotBeRead) {
  // Without the site file, GetUserObject raises a failure in its own layout instead of returning
  // null.
  std::filesystem::remove(folder_.File("sites/main/siteConfiguration.xml"));
  try {
    GetUserObject("jdoe");
    FAIL() << "an unreadable site must fail";
  } catch (const Failure& failure) {
    EXPECT_NE(failure.description().find(" METHOD: TalvoUtilities.GetUserObject"),
              std::string::npos);
    EXPECT_NE(
        failure.description().find(
            " INFO: User Object could not be loaded for user : jdoe. Check if this user exists!!."),
        std::string::npos);
  }
}

// Numbers that have no text give an empty string, for example 2 for file storage and 3 for object
// type, while 6 maps to Contract.
TEST(EnumerationTexts, FileStorageAndObjectType) {
  EXPECT_EQ(GetFileStorageString(0), "APPLICATION");
  EXPECT_EQ(GetFileStorageString(1), "USERDATA");
  EXPECT_EQ(GetFileStorageString(2), "");
  EXPECT_EQ(GetObjectTypeString(1), "RFQ");
  EXPECT_EQ(GetObjectTypeString(2), "Quotation");
  EXPECT_EQ(GetObjectTypeString(3), "");
  EXPECT_EQ(GetObjectTypeString(6), "Contract");
}

}  // namespace
}  // namespace talvo
