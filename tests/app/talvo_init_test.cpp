// talvo init: the starter site written when there is none, the schema
// created or upgraded on the configured database (on the test engine), and
// what it refuses.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "app/json_codec.h"
#include "foundation/data_access/backends/postgresql/postgres_conninfo.h"
#include "foundation/data_access/connection.h"
#include "foundation/data_access/connection_text.h"
#include "foundation/framework/configuration.h"
#include "foundation/schema/schema.h"
#include "foundation/values/dictionary.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/talvo_process.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

using testing::Finished;
using testing::RunTalvo;
using testing::ScratchFolder;

// Fixture giving each test its own scratch folder to hold the configuration, site folder and
// SQLite database that init writes.
class TalvoInit : public ::testing::Test {
 protected:
  Finished Run(const std::vector<std::string>& args) { return RunTalvo(args, folder_.path()); }
  ScratchFolder folder_;
};

TEST_F(TalvoInit, InitWithoutConfigurationWritesAStarterSite) {
  Finished init = Run({"init"});
  std::filesystem::path root = folder_.path();
  std::string configuration = (root / "talvo.xml").string();
  std::string site_file = (root / "site" / "siteConfiguration.xml").string();
  ASSERT_TRUE(std::filesystem::exists(configuration)) << init.err;
  ASSERT_TRUE(std::filesystem::exists(site_file)) << init.err;
  EXPECT_NE(init.err.find(configuration), std::string::npos) << init.err;
  EXPECT_NE(init.err.find(site_file), std::string::npos) << init.err;
  EXPECT_NE(init.err.find((root / "talvo.db").string()), std::string::npos) << init.err;
  EXPECT_EQ(init.out, "");
  EXPECT_EQ(init.exit_code, 0) << init.err;
  EXPECT_NE(init.err.find("created the contract tables (SQLite, schema version"), std::string::npos)
      << init.err;
  EXPECT_TRUE(std::filesystem::exists(root / "talvo.db"));

  // A second run finds the database current and leaves the configuration alone.
  std::string written = testing::ReadWholeFile(configuration);
  // The second run must not mention "starter" and must leave talvo.xml byte for byte as the first
  // run wrote it.
  Finished again = Run({"init"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.err.find("the contract database is up to date"), std::string::npos) << again.err;
  EXPECT_EQ(again.err.find("starter"), std::string::npos) << again.err;
  EXPECT_EQ(testing::ReadWholeFile(configuration), written);

  // The written site reads back through the configuration component.
  std::string previous = framework::ConfigurationPath();
  // The process-wide path is set only while the Configuration is constructed and is restored
  // straight after. The object reads this file, and later tests keep whatever path was set before.
  framework::SetConfigurationPath(configuration);
  framework::Configuration site;
  framework::SetConfigurationPath(previous);
  ASSERT_TRUE(site.HasApplication("Norde"));
  // Application "Norde" is selected before its connection strings are read. Both Ledra and
  // MerexCommon point to the same talvo.db as "sqlite:" plus its absolute path.
  site.SetApplication("Norde", 0);
  EXPECT_EQ(site.GetConnectionString("Ledra"), "sqlite:" + (root / "talvo.db").string());
  EXPECT_EQ(site.GetConnectionString("MerexCommon"), "sqlite:" + (root / "talvo.db").string());
  EXPECT_EQ(site.GetValue("CONNECTIONS", "LedraConnection_CommandTimeout").ToLong(), 30);
  EXPECT_EQ(site.GetValue("CONNECTIONS", "LedraConnection_CursorLocation").ToLong(), 3);
  EXPECT_EQ(site.LogFile(), (root / "talvo.log").string());
  // The starter has exactly one site, keyed "1". Its ConfigDir is read through a late-bound Invoke
  // with no arguments and must be the site folder.
  DictionaryPtr sites = site.GetSites("Norde");
  ASSERT_EQ(sites->Count(), 1);
  VariantList none;
  std::string config_dir =
      sites->Item(Variant("1")).AsObject()->Invoke("ConfigDir", none).ToString();
  EXPECT_EQ(std::filesystem::path(config_dir), root / "site");
  // Loading the site file adds its sections. MemScriptCode is the 32-character code that the
  // permission check below is about.
  site.LoadSiteFile(site_file);
  EXPECT_EQ(site.GetValue("MEMBERSHIP", "MemScriptUser").ToString(), "cn=script");
  EXPECT_EQ(site.GetValue("MEMBERSHIP", "MemScriptCode").ToString().size(), 32u);
  // The site file holds that code: its owner alone may read it.
  EXPECT_EQ(std::filesystem::status(site_file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// An existing configuration is used as it stands. The relative "mine.db" resolves against the
// configuration's own folder, conf/, not the working directory, and no talvo.xml is written.
TEST_F(TalvoInit, InitKeepsAnExistingConfiguration) {
  std::string own = "<talvo><connection name=\"Ledra\">sqlite:mine.db</connection></talvo>\n";
  std::string path = folder_.Write("conf/own.xml", own);
  Finished init = Run({"init", "--config", path});
  EXPECT_EQ(init.exit_code, 0) << init.err;
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "conf" / "mine.db"));
  EXPECT_NE(init.err.find("using the configuration " + path), std::string::npos) << init.err;
  EXPECT_EQ(testing::ReadWholeFile(path), own);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "talvo.xml"));
}

// --config given before the command tells init where to write the starter. The site folder is
// created beside that file, not in the working directory.
TEST_F(TalvoInit, InitWritesTheStarterWhereConfigPoints) {
  std::string path = folder_.File("elsewhere/site.xml");
  Run({"--config", path, "init"});
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(
      std::filesystem::exists(folder_.path() / "elsewhere" / "site" / "siteConfiguration.xml"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "talvo.xml"));
}

TEST_F(TalvoInit, SampleDataIsAnActiveContractThePriceLookupFinds) {
  // --today fixes the run's date, which the sample contract and the price lookup below are checked
  // against.
  Finished init = Run({"--today", "2026-12-11", "init", "--sample-data"});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  EXPECT_NE(init.err.find("added the sample contract 1"), std::string::npos) << init.err;

  // 2,000 bolts reach the 1,000-piece tier of line 1.
  Finished price =
      Run({"call", "TalvoContract.Contract", "GetEffectivePrice", "7", "1001", R"("FAST")",
           R"("Berlin")", R"({"$date":"2026-12-20"})", R"("EA")", "2000"});
  ASSERT_EQ(price.exit_code, 0) << price.err;
  json::Json result = json::ParseDocument(price.out)["result"];
  EXPECT_EQ(result["CONTRACTLINEID"], 1);
  // EXPECT_DOUBLE_EQ allows for floating-point rounding in the price the lookup returns.
  EXPECT_DOUBLE_EQ(result["PRICE"].get<double>(), 0.11);

  Finished lines = Run({"call", "TalvoContract.Contract", "GetAllLinesFromHeader", "1",
                        R"(["PRODID","LINESTATUS"])"});
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  // The lines come back as a "$dict" with one entry per sample line, three in all.
  EXPECT_EQ(json::ParseDocument(lines.out)["result"]["$dict"].size(), 3u) << lines.out;

  // Again: the sample goes in once, so the walk-through's numbers hold.
  Finished again = Run({"--today", "2026-12-11", "init", "--sample-data"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.err.find("already there"), std::string::npos) << again.err;
  // Only contract 1 exists after both runs, so asking for header 2 returns an empty object.
  Finished second = Run({"call", "TalvoContract.Contract", "GetContractHeaderDetails", "2"});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(json::ParseDocument(second.out)["result"], json::Json::object()) << second.out;
}

// Skipped when no test database engine is available, with the reason TestDatabase::Get reports.
TEST_F(TalvoInit, CreatesAndThenKeepsTheTablesOnTheTestEngine) {
  std::string why_not;
  testing::TestDatabase* database = testing::TestDatabase::Get(&why_not);
  if (!database) GTEST_SKIP() << why_not;
  // The name combines the process id and a random number, so parallel or repeated runs do not
  // collide on a shared server.
  std::string text =
      database->CreateScratchDatabase("talvo_init_" + std::to_string(::getpid()) + "_" +
                                      std::to_string(std::random_device()() % 100000));
  std::string config = folder_.Write(
      "talvo.xml", "<talvo><connection name=\"Ledra\">" + text + "</connection></talvo>");
  std::string engine = db::EngineName(database->engine());

  Finished created = Run({"--config", config, "init"});
  EXPECT_EQ(created.exit_code, 0) << created.err;
  // The message names the engine and the latest schema version. A second init then reports "up to
  // date" instead of creating tables again.
  EXPECT_NE(created.err.find("created the contract tables (" + engine + ", schema version " +
                             std::to_string(schema::LatestVersion()) + ")"),
            std::string::npos)
      << created.err;
  Finished again = Run({"--config", config, "init"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.err.find("up to date"), std::string::npos) << again.err;

  // The schema version is checked through the data-access layer itself, not only through init's
  // own report.
  db::ConnectionPtr connection = db::OpenConnection(db::ConnectionSettings{text});
  EXPECT_EQ(schema::CurrentVersion(*connection), schema::LatestVersion());
  // The handle is closed and released before the pool is cleared. Otherwise this process still
  // holds a session on the scratch database.
  connection->Close();
  connection.reset();
  db::ClosePooledConnections();  // lets the scratch database be dropped
}

// `init --database` writes a starter site for the given database; on
// PostgreSQL a database the server does not have yet is created first.
TEST_F(TalvoInit, DatabaseOptionWritesAStarterSiteForThatDatabase) {
  std::string why_not;
  testing::TestDatabase* database = testing::TestDatabase::Get(&why_not);
  if (!database) GTEST_SKIP() << why_not;
  // On PostgreSQL the target is a new database on the server named by TALVO_TEST_PG_URI. Otherwise
  // it is a SQLite file named relative to the folder.
  const bool postgres = database->engine() == db::Engine::PostgreSQL;
  const std::string name = "talvo_init_new_" + std::to_string(::getpid()) + "_" +
                           std::to_string(std::random_device()() % 100000);
  const char* server = std::getenv("TALVO_TEST_PG_URI");
  std::string text = postgres ? "postgresql:" + db::PostgresConninfoWithDatabase(server, name)
                              : "sqlite:" + name + ".db";

  Finished init = Run({"init", "--database", text});
  EXPECT_EQ(init.exit_code, 0) << init.err;
  std::string engine = postgres ? "PostgreSQL" : "SQLite";
  EXPECT_NE(init.err.find("created the contract tables (" + engine), std::string::npos) << init.err;
  // The "created the PostgreSQL database" line must appear exactly when the engine is PostgreSQL.
  EXPECT_EQ(init.err.find("created the PostgreSQL database") != std::string::npos, postgres)
      << init.err;
  std::string configuration = folder_.File("talvo.xml");
  // The connection text is written verbatim as the content of an element in talvo.xml.
  EXPECT_NE(testing::ReadWholeFile(configuration).find(">" + text + "<"), std::string::npos);
  if (postgres) {
    // It may hold a password: its owner alone reads it.
    EXPECT_EQ(std::filesystem::status(configuration).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  // An existing configuration is not rewritten.
  Finished again = Run({"init", "--database", "sqlite:other.db"});
  // With talvo.xml already present, --database refuses with exit 2 and leaves the file unchanged.
  EXPECT_EQ(again.exit_code, 2) << again.err;
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  EXPECT_NE(testing::ReadWholeFile(configuration).find(">" + text + "<"), std::string::npos);

  if (postgres) {
    // Pooled sessions are closed first. DROP DATABASE ... WITH (FORCE) then ends any sessions left
    // on the new database before removing it.
    db::ClosePooledConnections();
    db::ConnectionPtr admin = db::OpenConnection(db::ConnectionSettings{server}, false);
    admin->ExecuteNative("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
  }
}

TEST_F(TalvoInit, AFailureIsReportedOnceWithItsPrefix) {
  // No server listens on port 1: the upgrade fails to connect.
  std::string config = folder_.Write(
      "talvo.xml",
      "<talvo><connection name=\"Ledra\">postgresql://nobody@127.0.0.1:1/x</connection></talvo>");
  Finished failed = Run({"--config", config, "init"});
  EXPECT_EQ(failed.exit_code, 1);
  // The failure must not dump a raw brace-wrapped error after the prefix. It must end with "talvo
  // init: failed" on a line of its own.
  EXPECT_EQ(failed.err.find("talvo init: {"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("\ntalvo init: failed\n"), std::string::npos) << failed.err;
}

TEST_F(TalvoInit, ReportsAConfigurationItCannotUse) {
  // The XML is cut off mid-element, so the configuration is reported as malformed and init exits
  // 1.
  std::string config = folder_.Write("bad.xml", "<talvo><connection name=\"Ledra\">");
  Finished broken = Run({"--config", config, "init"});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_NE(broken.err.find("is malformed"), std::string::npos) << broken.err;

  std::string nowhere = folder_.Write(
      "nowhere.xml", "<talvo><connection name=\"Ledra\">nonsense:x</connection></talvo>");
  // A connection scheme that matches no engine fails with exit 1 and a hexadecimal error number.
  Finished unknown = Run({"--config", nowhere, "init"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("error 0x"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace talvo
