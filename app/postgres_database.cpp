/*
 * Creates the PostgreSQL database that a site's connection text names, when the server reports
 * that it is missing. A first connection to the named database is a probe: success, or any failure
 * other than "does not exist", ends the work with an empty text. Otherwise the name is read from
 * the conninfo, and a second connection to the same server's "postgres" database runs CREATE
 * DATABASE on the escaped name. libpq handles sit in unique_ptrs with PQfinish or PQclear as
 * deleters, so each return and each Raise releases them.
 */
#include "app/postgres_database.h"

#include <libpq-fe.h>

#include <memory>

#include "foundation/data_access/backends/postgresql/postgres_conninfo.h"
#include "foundation/data_access/connection_text.h"
#include "foundation/errors/failure.h"

namespace talvo::app {
namespace {

using PgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// PQconnectdb hands back a connection object even when the connection fails, and that object must
// still be finished; callers test PQstatus on it.
PgConnection Connect(const std::string& conninfo) {
  return PgConnection(PQconnectdb(conninfo.c_str()), PQfinish);
}

// The database a libpq URI or conninfo names; libpq's default (the user
// name) when it names none.
std::string DatabaseName(const std::string& conninfo) {
  char* error = nullptr;
  // On a parse failure the options are null and the message in error must be freed; the empty name
  // that results makes the caller do nothing.
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (!options) {
    PQfreemem(error);
    return {};
  }
  std::string database;
  std::string user;
  // The option array ends at an entry whose keyword is null, and val is null for options not
  // given; "host=db user=talvo" yields "talvo".
  for (PQconninfoOption* option = options; option->keyword; ++option) {
    std::string keyword = option->keyword;
    std::string value = option->val ? option->val : "";
    if (keyword == "dbname") database = value;
    if (keyword == "user") user = value;
  }
  PQconninfoFree(options);
  return database.empty() ? user : database;
}

// libpq messages end in a newline, which would otherwise break the parenthesised text of the
// raised failures.
std::string Trimmed(const char* text) {
  std::string trimmed = text ? text : "";
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' ')) trimmed.pop_back();
  return trimmed;
}

}  // namespace

std::string CreateMissingPostgresDatabase(const std::string& connection_text) {
  db::ConnectionTarget target = db::ParseConnectionText(connection_text);
  if (target.engine != db::Engine::PostgreSQL) return {};
  PgConnection probe = Connect(target.target);
  if (PQstatus(probe.get()) == CONNECTION_OK) return {};
  const std::string name = DatabaseName(target.target);
  // Only a missing database leads on to creation; a wrong password or a server that is down
  // returns empty, so the later upgrade reports it.
  if (name.empty() ||
      Trimmed(PQerrorMessage(probe.get())).find("does not exist") == std::string::npos) {
    return {};
  }
  const std::string by_hand = "create it with 'createdb " + name +
                              "' (or CREATE DATABASE in psql) as a user allowed to, then run "
                              "'talvo init' again";
  PgConnection server = Connect(db::PostgresConninfoWithDatabase(connection_text, "postgres"));
  if (PQstatus(server.get()) != CONNECTION_OK) {
    Raise(err::kGenericFailure, "The PostgreSQL database \"" + name +
                                    "\" does not exist and the server's \"postgres\" database "
                                    "cannot be reached to create it (" +
                                    Trimmed(PQerrorMessage(server.get())) + "): " + by_hand);
  }
  // PQescapeIdentifier double-quotes the name, so a name with capitals or odd characters is
  // created exactly as written; the result is freed with PQfreemem.
  std::unique_ptr<char, decltype(&PQfreemem)> quoted(
      PQescapeIdentifier(server.get(), name.c_str(), name.size()), PQfreemem);
  PgResult created(PQexec(server.get(), ("CREATE DATABASE " + std::string(quoted.get())).c_str()),
                   PQclear);
  // A refusal, such as a user without the right to create databases, raises with the server's
  // message and the steps for doing it by hand.
  if (PQresultStatus(created.get()) != PGRES_COMMAND_OK) {
    Raise(err::kGenericFailure, "The PostgreSQL database \"" + name +
                                    "\" does not exist and could not be created (" +
                                    Trimmed(PQresultErrorMessage(created.get())) + "): " + by_hand);
  }
  return "created the PostgreSQL database \"" + name + "\"";
}

}  // namespace talvo::app
