#include "contract_mts/line/line_lock.h"

#include <string>

#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"

namespace talvo::contract_mts {

void LockLines(db::Connection& connection, int32_t header_id, std::string_view line_list) {
  // No line, nothing to hold: the caller's own statement refuses the empty
  // list as every statement of the system does (the lock's text bypasses
  // the dialect layer that words that refusal).
  if (line_list.empty()) return;
  db::LockRowsForUpdate(connection, "CONTRACTLINE",
                        "CONTRACTHEADERID = " + db::SqlLong(header_id) + " AND CONTRACTLINEID IN(" +
                            std::string(line_list) + ")",
                        "CONTRACTLINEID");
}

void LockLine(db::Connection& connection, int32_t header_id, int32_t line_id) {
  LockLines(connection, header_id, db::SqlLong(line_id));
}

}  // namespace talvo::contract_mts
