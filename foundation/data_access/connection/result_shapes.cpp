/*
 * Keeps, for the whole process, the answers to shape-only queries, keyed by the session's key and
 * the SQL text. QueryShape reads and fills the map under one mutex. NoteSchemaChange empties the
 * map and bumps a generation, so an answer fetched while a change ran is not kept.
 */
#include "foundation/data_access/connection/result_shapes.h"

#include <mutex>
#include <unordered_map>

#include "foundation/data_access/sql/sql_tokenizer.h"
#include "foundation/data_access/sql/statement_kind.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

// A program asking for many more shapes than its databases have tables
// builds the texts itself; the kept answers then start afresh.
constexpr size_t kMostShapes = 1024;

struct KeptShapes {
  std::mutex mutex;
  uint64_t generation = 0;  // counts schema changes
  std::unordered_map<std::string, std::shared_ptr<const ResultTable>> tables;
};

KeptShapes& Kept() {
  static KeptShapes kept;
  return kept;
}

}  // namespace

bool AsksForShapeOnly(const sql::TokenList& tokens) {
  if (!sql::IsPlainRead(tokens)) return false;
  std::size_t n = tokens.size();
  while (n > 0 && tokens.IsSymbol(n - 1, ';')) --n;
  // The last four tokens must be WHERE at depth 0 (not inside a subquery), then 0, = and 1;
  // "SELECT * FROM T WHERE 0=1;" qualifies once its ";" is dropped.
  return n >= 5 && tokens.IsWord(n - 4, "WHERE") && tokens[n - 4].depth == 0 &&
         tokens.Text(n - 3) == "0" && tokens.IsSymbol(n - 2, '=') && tokens.Text(n - 1) == "1";
}

bool MayAskForShapeOnly(std::string_view sql) {
  std::size_t end = sql.size();
  while (end > 0 && (sql::IsSqlBlank(sql[end - 1]) || sql[end - 1] == ';')) --end;
  // Looks only at the last character that is not a blank or ";", so it is cheap enough to run
  // before tokenizing.
  return end > 0 && sql[end - 1] == '1';
}

bool ChangesSchema(std::string_view sql) {
  const std::string_view first = sql::FirstWord(sql);
  return EqualsNoCase(first, "CREATE") || EqualsNoCase(first, "ALTER") ||
         EqualsNoCase(first, "DROP");
}

void NoteSchemaChange() {
  KeptShapes& kept = Kept();
  std::lock_guard lock(kept.mutex);
  ++kept.generation;
  kept.tables.clear();
}

ResultTable QueryShape(Session& session, const std::string& sql, int32_t max_rows) {
  KeptShapes& kept = Kept();
  const std::string key = session.key() + '\n' + sql;
  uint64_t generation = 0;
  {
    std::lock_guard lock(kept.mutex);
    auto found = kept.tables.find(key);
    if (found != kept.tables.end()) return *found->second;
    generation = kept.generation;
  }
  // Queried outside the lock, so other threads do not wait on the round trip.
  ResultTable table = session.Query(sql, max_rows);
  std::lock_guard lock(kept.mutex);
  // A schema change while the query ran may have made its answer stale.
  if (kept.generation == generation) {
    // Past 1024 answers the whole map is dropped, not just one entry.
    if (kept.tables.size() >= kMostShapes) kept.tables.clear();
    kept.tables.emplace(key, std::make_shared<const ResultTable>(table));
  }
  return table;
}

}  // namespace talvo::db
