#include "contract_mts/line/line_lock.h"

#include <string>

#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"

namespace talvo::contract_mts {

void LockLines(db::Connection& connection, int32_t header_id, std::string_view line_list) {
  db::LockRowsForUpdate(connection, "CONTRACTLINE",
                        "CONTRACTHEADERID = " + db::SqlLong(header_id) + " AND CONTRACTLINEID IN(" +
                            std::string(line_list) + ")",
                        "CONTRACTLINEID");
}

void LockLine(db::Connection& connection, int32_t header_id, int32_t line_id) {
  LockLines(connection, header_id, db::SqlLong(line_id));
}

}  // namespace talvo::contract_mts
