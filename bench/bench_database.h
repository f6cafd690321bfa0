// A database made for one benchmark run and removed when the run ends:
// an SQLite file in a scratch folder, or a new database on the PostgreSQL
// server that TALVO_TEST_PG_URI names.  Each has its own site
// configuration, so the components reach it the way they reach any site.
#pragma once

#include <memory>
#include <string>

#include "foundation/data_access/connection.h"

namespace talvo::bench {

class BenchDatabase {
 public:
  // `folder` holds the SQLite file and the configuration; `name` tells the
  // database apart from the run's others.
  static std::unique_ptr<BenchDatabase> CreateSqlite(const std::string& folder,
                                                     const std::string& name);
  static std::unique_ptr<BenchDatabase> CreatePostgres(const std::string& server_uri,
                                                       const std::string& folder,
                                                       const std::string& name);
  ~BenchDatabase();
  BenchDatabase(const BenchDatabase&) = delete;
  BenchDatabase& operator=(const BenchDatabase&) = delete;

  db::Engine engine() const { return engine_; }
  // The "Ledra" connection text of its site configuration.
  const std::string& connection_text() const { return connection_text_; }
  // SQLite: the file; PostgreSQL: the libpq connection string.
  const std::string& client_target() const { return client_target_; }

  // Its site configuration file (for a `talvo serve` of the data set).
  const std::string& configuration_path() const { return configuration_path_; }
  // Makes the components use this database from now on.
  void Select() const;

 private:
  BenchDatabase() = default;
  void WriteConfiguration(const std::string& folder, const std::string& name);

  db::Engine engine_ = db::Engine::SQLite;
  std::string connection_text_;
  std::string client_target_;
  std::string configuration_path_;
  std::string server_uri_;  // PostgreSQL: where the database was created
  std::string database_;    // PostgreSQL: its name, dropped at the end
};

}  // namespace talvo::bench
