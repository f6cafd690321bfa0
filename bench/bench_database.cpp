/*
 * Creates the per-run benchmark database for either engine, writes a site configuration whose
 * "Ledra" connection points at it, and upgrades its schema before handing it back. Each factory
 * fills its fields in a fixed order: engine and client target, then connection text, then the
 * configuration that embeds that text, and last the schema upgrade on a fresh connection. Select
 * later points the components at that configuration. The destructor drops a PostgreSQL database
 * unless TALVO_BENCH_KEEP is set.
 */
#include "bench/bench_database.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "foundation/data_access/backends/postgresql/postgres_conninfo.h"
#include "foundation/data_access/connection_text.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/framework/configuration.h"
#include "foundation/schema/schema.h"

namespace talvo::bench {
namespace {

// Shared by the schema upgrade and the administrative PostgreSQL connections.
db::ConnectionSettings Settings(const std::string& text) {
  db::ConnectionSettings settings;
  settings.text = text;
  settings.command_timeout = 0;  // a large data set may take its time
  return settings;
}

// Runs the upgrade on a connection opened just for it and closes that connection afterwards.
void UpgradeSchema(const std::string& connection_text) {
  db::ConnectionPtr connection = db::OpenConnection(Settings(connection_text), false);
  schema::Upgrade(*connection);
  connection->Close();
}

}  // namespace

std::unique_ptr<BenchDatabase> BenchDatabase::CreateSqlite(const std::string& folder,
                                                           const std::string& name) {
  std::unique_ptr<BenchDatabase> database(new BenchDatabase());
  database->engine_ = db::Engine::SQLite;
  database->client_target_ = folder + "/" + name + ".db";
  database->connection_text_ = "sqlite:" + database->client_target_;
  // Must follow the assignment of connection_text_, because the configuration embeds that text;
  // the upgrade comes after, on the finished database.
  database->WriteConfiguration(folder, name);
  UpgradeSchema(database->connection_text_);
  return database;
}

std::unique_ptr<BenchDatabase> BenchDatabase::CreatePostgres(const std::string& server_uri,
                                                             const std::string& folder,
                                                             const std::string& name) {
  std::unique_ptr<BenchDatabase> database(new BenchDatabase());
  database->engine_ = db::Engine::PostgreSQL;
  database->server_uri_ = server_uri;
  {
    db::ConnectionPtr admin = db::OpenConnection(Settings(server_uri), false);
    // A database of the same name left from an earlier run is dropped first, with its sessions
    // forced off, so each run starts empty; the admin connection lives only inside this block.
    admin->ExecuteNative("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    admin->ExecuteNative("CREATE DATABASE " + name);
  }
  database->database_ = name;
  // The libpq string is the server URI with its database set to the new name; the connection text
  // adds the engine prefix.
  database->client_target_ = db::PostgresConninfoWithDatabase(server_uri, name);
  database->connection_text_ = "postgresql:" + database->client_target_;
  database->WriteConfiguration(folder, name);
  UpgradeSchema(database->connection_text_);
  return database;
}

BenchDatabase::~BenchDatabase() {
  // database_ is set only by CreatePostgres, so an SQLite database returns here with nothing to
  // drop.
  if (database_.empty()) return;
  // Pooled connections to the database are closed before it is dropped.
  db::ClosePooledConnections();
  if (std::getenv("TALVO_BENCH_KEEP")) {
    std::fprintf(stderr, "PostgreSQL database kept: %s\n", client_target_.c_str());
    return;
  }
  // Any failure to connect or to drop is caught, since the destructor must not throw.
  try {
    db::ConnectionPtr admin = db::OpenConnection(Settings(server_uri_), false);
    admin->ExecuteNative("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
  } catch (const std::exception&) {
    // The server went away first: nothing left to drop.
  }
}

void BenchDatabase::WriteConfiguration(const std::string& folder, const std::string& name) {
  configuration_path_ = folder + "/" + name + ".xml";
  std::string text;
  // Escapes & and < so the connection text stays valid XML element content; for example a&b<c is
  // written as a&amp;b&lt;c.
  for (char c : connection_text_) {
    if (c == '&') {
      text += "&amp;";
    } else if (c == '<') {
      text += "&lt;";
    } else {
      text += c;
    }
  }
  std::ofstream(configuration_path_)
      << "<talvo>\n"
      << "  <log file=\"talvo-bench.log\"/>\n"
      << "  <connection name=\"Ledra\">" << text << "</connection>\n"
      << "  <section name=\"CONNECTIONS\">\n"
      << "    <value key=\"LedraConnection_CommandTimeout\">0</value>\n"
      << "    <value key=\"LedraConnection_ConnectionTimeout\">5</value>\n"
      << "    <value key=\"LedraConnection_CursorLocation\">3</value>\n"
      << "  </section>\n"
      << "</talvo>\n";
}

// The order matters: connections pooled for the previous database close first, then the
// configuration path switches and the cached connection settings are reset, so the next connection
// reads the new file.
void BenchDatabase::Select() const {
  db::ClosePooledConnections();
  framework::SetConfigurationPath(configuration_path_);
  ResetConnectionSettingsCache();
}

}  // namespace talvo::bench
