// SearchContracts hands the search's SQL text to a page that runs it;
// SearchContractRows runs the same search for callers that cannot run SQL
// (talvo call, HTTP) and returns one page of its rows.
#include <string>

#include "contract_query/contract.h"
#include "contract_query/search_criteria.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql/dialect.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_query {
namespace {

int32_t PageArgument(const Variant& value, int32_t fallback, int32_t highest, const char* what) {
  if (value.IsMissing() || value.IsEmpty()) return fallback;
  const int32_t number = value.ToLong();
  if (number < 1 || number > highest) {
    Raise(err::kInvalidProcedureCall, "Invalid procedure call or argument: the " +
                                          std::string(what) + " must lie between 1 and " +
                                          std::to_string(highest));
  }
  return number;
}

// One dictionary per row, column name -> value, NULL kept.
DictionaryPtr RowOf(const db::Recordset& rows) {
  auto row = Dictionary::Create();
  for (int32_t i = 0; i < rows.FieldCount(); ++i) {
    row->Add(Variant(rows.FieldName(i)), rows.Field(i));
  }
  return row;
}

}  // namespace

std::string Contract::SearchContracts(const DictionaryPtr& criteria) {
  return Guard("TalvoContract.Contract.SearchContracts", [&] {
    // The page runs the text on its own, past the dialect layer of this
    // system's connections, so the text handed back is already the site
    // engine's (on PostgreSQL the ORDER BY states where NULL sorts, as
    // SQLite sorts it).  Run through a connection of this system again it
    // stays the same: the adaptation leaves adapted text as it is.
    return db::AdaptSql(search::BuildSearchSql(*criteria), GetTalvoEngine());
  });
}

DictionaryPtr Contract::SearchContractRows(const DictionaryPtr& criteria, const Variant& page_size,
                                           const Variant& page) {
  return Guard("TalvoContract.Contract.SearchContractRows", [&] {
    const int32_t size =
        PageArgument(page_size, search::kDefaultPageSize, search::kMaximumPageSize, "page size");
    const int32_t number = PageArgument(page, 1, INT32_MAX, "page number");
    const int64_t offset = static_cast<int64_t>(number - 1) * size;
    // One row more than the page tells whether another page follows.
    const std::string sql = search::BuildSearchSql(*criteria) + " LIMIT " +
                            std::to_string(size + 1) + " OFFSET " + std::to_string(offset);
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql);
    VariantList found;
    for (; !rows->IsEOF() && static_cast<int32_t>(found.size()) < size; rows->MoveNext()) {
      found.emplace_back(RowOf(*rows));
    }
    const bool more = !rows->IsEOF();
    CloseRecordset(rows);
    CloseConnection(connection);
    auto result = Dictionary::Create();
    result->Add(Variant("ROWS"), Variant(SafeArray::FromList(std::move(found))));
    result->Add(Variant("MORE"), Variant(more));
    return result;
  });
}

}  // namespace talvo::contract_query
