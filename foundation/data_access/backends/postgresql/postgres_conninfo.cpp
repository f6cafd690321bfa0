/*
 * Builds a libpq conninfo string that names a given database, from any server connection text
 * libpq can parse. A bare "postgresql:" or "postgres:" prefix is stripped. Every option that has a
 * value, except dbname, is written back quoted after the new dbname.
 */
#include "foundation/data_access/backends/postgresql/postgres_conninfo.h"

#include <libpq-fe.h>

#include <stdexcept>

#include "foundation/values/text.h"

namespace talvo::db {

std::string PostgresConninfoWithDatabase(std::string_view server, const std::string& database) {
  std::string conninfo(server);
  for (std::string_view prefix : {"postgresql:", "postgres:"}) {
    if (StartsWithNoCase(conninfo, prefix) && conninfo.compare(prefix.size(), 2, "//") != 0) {
      conninfo.erase(0, prefix.size());
      break;
    }
  }
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (!options) {
    const std::string message = error ? error : "cannot parse";
    PQfreemem(error);
    throw std::invalid_argument(message);
  }
  auto quoted = [](const std::string& value) {
    std::string text = "'";
    for (char c : value) {
      // A value such as a'b becomes 'a\'b'.
      if (c == '\'' || c == '\\') text += '\\';
      text += c;
    }
    return text + "'";
  };
  std::string text = "dbname=" + quoted(database);
  for (PQconninfoOption* option = options; option->keyword; ++option) {
    // Options without a value are left out, and the parsed dbname is dropped because it is
    // replaced.
    if (!option->val || std::string(option->keyword) == "dbname") continue;
    text += std::string(" ") + option->keyword + "=" + quoted(option->val);
  }
  PQconninfoFree(options);
  return text;
}

}  // namespace talvo::db
