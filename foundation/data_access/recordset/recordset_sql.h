// What an updatable record set needs to know about the query it was opened
// on: the table its rows come from ("FROM <table>"), and a way to read that
// table's key columns with every row even when the query did not select
// them ("SELECT EXPIRED,STATUS FROM ALERT WHERE ..." is changed and written
// back by key).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::db {

struct BaseTable {
  std::string name;       // upper case, without schema or brackets
  std::string qualifier;  // the alias, or the table name as written
};

// The first table after the top-level FROM of a SELECT; nothing for other
// statements or a derived table.
std::optional<BaseTable> FindBaseTable(std::string_view sql);

// The query with `items` put first in its select list (after SELECT and a
// TOP clause); nothing when the rows would change by it (DISTINCT, GROUP
// BY, UNION and the like).
std::optional<std::string> PrependSelectItems(std::string_view sql,
                                              const std::vector<std::string>& items);

}  // namespace talvo::db
