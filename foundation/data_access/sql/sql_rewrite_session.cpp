// "SET TRANSACTION ISOLATION LEVEL <level>", the statement every connection
// runs when it opens.  SQLite has no such statement: its transactions are
// serializable, which gives at least the isolation asked for, so it runs a
// no-op query instead.  PostgreSQL's "SET TRANSACTION" would only touch the
// current transaction; the session setting is what SQL Server's means.
#include <array>
#include <string>
#include <string_view>

#include "foundation/data_access/sql/dialect.h"
#include "foundation/data_access/sql/sql_rewrites.h"

namespace talvo::db::sql {
namespace {

struct Level {
  std::array<std::string_view, 2> words;  // second word empty for one-word levels
  std::string_view text;
};

constexpr std::array<Level, 4> kLevels{{
    {{"READ", "COMMITTED"}, "READ COMMITTED"},
    {{"READ", "UNCOMMITTED"}, "READ UNCOMMITTED"},
    {{"REPEATABLE", "READ"}, "REPEATABLE READ"},
    {{"SERIALIZABLE", ""}, "SERIALIZABLE"},
}};

// The level named by tokens [begin, end), or nullptr when it is none of
// the four standard ones (SQL Server's SNAPSHOT stays for the engine to
// reject).
const Level* ReadLevel(const TokenList& tokens, std::size_t begin, std::size_t end) {
  for (const Level& level : kLevels) {
    const std::size_t count = level.words[1].empty() ? 1 : 2;
    if (end - begin != count) continue;
    if (tokens.IsWord(begin, level.words[0]) &&
        (count == 1 || tokens.IsWord(begin + 1, level.words[1]))) {
      return &level;
    }
  }
  return nullptr;
}

void AdaptStatement(const TokenList& tokens, std::size_t begin, std::size_t end, Engine engine,
                    EditList& edits) {
  if (end - begin < 5 || !tokens.IsWord(begin, "SET") || !tokens.IsWord(begin + 1, "TRANSACTION") ||
      !tokens.IsWord(begin + 2, "ISOLATION") || !tokens.IsWord(begin + 3, "LEVEL")) {
    return;
  }
  const Level* level = ReadLevel(tokens, begin + 4, end);
  if (level == nullptr) return;
  std::string replacement = engine == Engine::SQLite
                                ? std::string(kNoOpStatement)
                                : "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL " +
                                      std::string(level->text);
  AddReplacement(edits, tokens[begin].begin, tokens[end - 1].end, std::move(replacement));
}

}  // namespace

void AdaptIsolationLevel(const TokenList& tokens, Engine engine, EditList& edits) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= tokens.size(); ++i) {
    if (i == tokens.size() || tokens.IsStatementEnd(i)) {
      if (i > begin) AdaptStatement(tokens, begin, i, engine, edits);
      begin = i + 1;
    }
  }
}

}  // namespace talvo::db::sql
