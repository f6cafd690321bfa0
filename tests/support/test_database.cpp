/*
 * Builds one database per test process, on SQLite or PostgreSQL as the environment selects, and
 * hands it to every DatabaseTest fixture. TestDatabase::Get creates it lazily and only once,
 * keeping either the object or the error text in a function-local static. Create registers
 * components, picks a temporary folder and connection text, writes an XML site configuration
 * naming the "Ledra" connection, and upgrades the schema. Each test's SetUp reselects the plain
 * configuration and deletes all rows. A gtest global environment destroys the database after the
 * last test, so PostgreSQL scratch databases are dropped while the connection machinery still
 * exists.
 */
#include "tests/support/test_database.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/all_components.h"
#include "foundation/data_access/backends/postgresql/postgres_conninfo.h"
#include "foundation/data_access/connection_text.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/framework/configuration.h"
#include "foundation/schema/schema.h"
#include "foundation/values/date_time.h"

namespace talvo::testing {
namespace {

// Unset and empty variables both come back as "", so callers only test empty().
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Process id plus a random number below a million, e.g. "4123_58210", so test processes running
// side by side get distinct folders and database names; it goes unquoted into CREATE DATABASE, so
// it must stay digits and an underscore.
std::string UniqueSuffix() {
  std::random_device random;
  return std::to_string(::getpid()) + "_" + std::to_string(random() % 1000000);
}

// The admin and test connections share these fixed timeouts: 60 for commands, 5 for connecting.
db::ConnectionSettings Settings(const std::string& text) {
  db::ConnectionSettings settings;
  settings.text = text;
  settings.command_timeout = 60;
  settings.connection_timeout = 5;
  return settings;
}

}  // namespace

// Any value other than exactly "postgresql", unset included, selects SQLite.
db::Engine TestEngine() {
  return Environment("TALVO_TEST_ENGINE") == "postgresql" ? db::Engine::PostgreSQL
                                                          : db::Engine::SQLite;
}

namespace {

// The process's database and why it could not be made.
struct Instance {
  // Set before the attempt and never cleared, so a failed creation is tried once per process and
  // later tests get the stored reason at once.
  bool tried = false;
  std::string failure;
  std::unique_ptr<TestDatabase> database;
};

Instance& TheInstance() {
  static Instance instance;
  return instance;
}

// Drops the database when the test program has run every test, while
// everything it uses (this thread's connection pool, the libraries'
// statics) is still alive; static destructors at exit run too late for that.
class ReleaseTestDatabase : public ::testing::Environment {
 public:
  void TearDown() override { TheInstance().database.reset(); }
};

// Registered during static initialisation so gtest calls TearDown after the last test; gtest owns
// the environment object from here on.
[[maybe_unused]] ::testing::Environment* const release_environment =
    ::testing::AddGlobalTestEnvironment(new ReleaseTestDatabase);

}  // namespace

TestDatabase* TestDatabase::Get(std::string* why_not) {
  Instance& instance = TheInstance();
  if (!instance.tried) {
    instance.tried = true;
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<TestDatabase> database(new TestDatabase());
    try {
      database->Create();
      // Moved into the instance only after Create succeeded; on an exception the half-built object
      // dies at the end of the scope, and its destructor drops any PostgreSQL database already
      // recorded.
      instance.database = std::move(database);
    } catch (const std::exception& e) {
      instance.failure = e.what();
    }
  }
  if (!instance.database && why_not) *why_not = instance.failure;
  return instance.database.get();
}

void TestDatabase::Create() {
  RegisterAllComponents();  // the engines' backends too, before the first connection
  engine_ = TestEngine();
  // e.g. "talvo-db-4123_58210" under the system temporary directory.
  folder_ = (std::filesystem::temp_directory_path() / ("talvo-db-" + UniqueSuffix())).string();
  std::filesystem::create_directories(folder_);
  if (engine_ == db::Engine::SQLite) {
    connection_text_ = "sqlite:" + folder_ + "/contracts.db";
  } else {
    admin_text_ = Environment("TALVO_TEST_PG_URI");
    if (admin_text_.empty()) {
      throw std::runtime_error("TALVO_TEST_ENGINE=postgresql but TALVO_TEST_PG_URI is not set");
    }
    // The admin URI names an existing database; the tests run in a new one made through it.
    connection_text_ = CreateScratchDatabase("talvo_test_" + UniqueSuffix());
  }
  WriteConfiguration();
  db::ConnectionPtr connection = Connect();
  // The schema is upgraded once per process; afterwards tests only delete rows.
  schema::Upgrade(*connection);
}

std::string TestDatabase::CreateScratchDatabase(const std::string& name) {
  // For SQLite no server is asked and nothing goes into databases_; the file lives in folder_ and
  // is removed with it.
  if (engine_ == db::Engine::SQLite) return "sqlite:" + folder_ + "/" + name + ".db";
  db::ConnectionPtr admin = db::OpenConnection(Settings(admin_text_), false);
  admin->ExecuteNative("CREATE DATABASE " + name);
  databases_.push_back(name);
  return "postgresql:" + db::PostgresConninfoWithDatabase(admin_text_, name);
}

TestDatabase::~TestDatabase() {
  // Pooled connections are closed first so none of this process still holds a database while it is
  // dropped.
  db::ClosePooledConnections();
  if (!databases_.empty()) {
    try {
      db::ConnectionPtr admin = db::OpenConnection(Settings(admin_text_), false);
      for (const std::string& name : databases_) {
        // WITH (FORCE) also ends sessions other clients may still hold on that database.
        admin->ExecuteNative("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
      }
    } catch (const std::exception&) {
      // The server went away first: nothing left to drop.
    }
  }
  std::error_code ignored;
  // The error_code overload keeps a missing or partly removable folder from throwing out of a
  // destructor.
  std::filesystem::remove_all(folder_, ignored);
}

void TestDatabase::WriteConfiguration(const std::string& extra) {
  // A new file for every new content: the configuration caches files by
  // path and modification time, and two writes within one clock tick would
  // look unchanged.
  if (configuration_path_.empty() || extra != configuration_extra_) {
    // First call writes talvo-test-1.xml; a call with different extra writes talvo-test-2.xml; a
    // repeat with the same extra reuses the current file unwritten. Going back to "" after an
    // extra makes talvo-test-3.xml, not a reuse of the first.
    configuration_path_ =
        folder_ + "/talvo-test-" + std::to_string(++configuration_count_) + ".xml";
    configuration_extra_ = extra;
    WriteConfigurationFile(extra);
  }
  // Runs even when nothing was written, so a selection changed by a test is restored.
  framework::SetConfigurationPath(configuration_path_);
  ResetConnectionSettingsCache();
}

void TestDatabase::WriteConfigurationFile(const std::string& extra) const {
  // The connection text is escaped because it sits in element content and a URI may hold '&'.
  std::ofstream(configuration_path_)
      << "<talvo>\n"
      << "  <log file=\"talvo.log\"/>\n"
      << "  <connection name=\"Ledra\">" << XmlEscaped(connection_text_) << "</connection>\n"
      << "  <section name=\"CONNECTIONS\">\n"
      << "    <value key=\"LedraConnection_CommandTimeout\">60</value>\n"
      << "    <value key=\"LedraConnection_ConnectionTimeout\">5</value>\n"
      << "    <value key=\"LedraConnection_CursorLocation\">3</value>\n"
      << "  </section>\n"
      << extra << "\n"
      << "</talvo>\n";
}

void TestDatabase::EmptyTables() {
  db::ConnectionPtr connection = Connect();
  std::vector<std::string> tables = schema::TableNames();
  for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
    connection->ExecuteNative("DELETE FROM " + *table);
  }
}

db::ConnectionPtr TestDatabase::Connect() const {
  return db::OpenConnection(Settings(connection_text_), false);
}

void DatabaseTest::SetUp() {
  std::string why_not;
  database_ = TestDatabase::Get(&why_not);
  if (!database_) {
    // No server named: a machine without PostgreSQL stays green.  A server
    // named but unusable is a failure, so that CI cannot pass by skipping.
    if (TestEngine() == db::Engine::PostgreSQL && Environment("TALVO_TEST_PG_URI").empty()) {
      GTEST_SKIP() << "No test database: " << why_not;
    }
    FAIL() << "No test database: " << why_not;
  }
  // Clears a time fixed by an earlier test before this one starts.
  Clock::Set(std::nullopt);
  database_->WriteConfiguration();
  database_->EmptyTables();
}

void DatabaseTest::TearDown() {
  Clock::Set(std::nullopt);
  db::ClosePooledConnections();
}

TestDatabase& DatabaseTest::database() const {
  if (!database_) throw std::runtime_error("There is no test database");
  return *database_;
}

db::ConnectionPtr DatabaseTest::Connect() {
  // Called only for its check: it throws when there is no database, before GetTalvoConnection
  // would read a configuration naming none.
  database();
  return GetTalvoConnection();
}

int64_t DatabaseTest::Execute(std::string_view sql) {
  return database().Connect()->Execute(sql);
}

Variant DatabaseTest::QueryValue(std::string_view sql) {
  db::RecordsetPtr rows = database().Connect()->Open(sql);
  // A query with no rows gives an empty Variant instead of reading a field that is not there.
  return rows->IsEOF() ? Variant() : rows->Field(int32_t{0});
}

int32_t DatabaseTest::CountRows(std::string_view table, std::string_view where) {
  std::string sql = "SELECT COUNT(*) FROM " + std::string(table);
  if (!where.empty()) sql += " WHERE " + std::string(where);
  return QueryValue(sql).ToLong();
}

}  // namespace talvo::testing
