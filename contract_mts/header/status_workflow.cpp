/*
 * Shared steps of the header status operations. HeaderIds turns a single id or an array into a
 * non-empty id list, and InRequestedOrder puts query results back in the caller's order.
 * HoldHeaders and HoldPartnerOf lock header rows on the caller's connection. MoveLines hands line
 * status to the ContractLine component on that same connection, and ExpireContractAlerts makes one
 * alert call per header. Callers resolve ids, lock, read status, write it, then move lines.
 */
#include "contract_mts/header/status_workflow.h"

#include <unordered_set>

#include "contract_mts/line/line_values.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/errors/failure.h"

namespace talvo::contract_mts {

std::string HeaderNotInStatusText() {
  return std::string("Action failed.Either ") +
         "the header is not present or the status is not conducive for this action.";
}

LineIds HeaderIds(const Variant& header_ids) {
  // A non-array argument is taken as one id through ToLong. An empty array raises
  // kInvalidProcedureCall.
  LineIds ids = header_ids.IsArray() ? IdList(header_ids) : LineIds{header_ids.ToLong()};
  if (ids.empty()) Raise(err::kInvalidProcedureCall, "No contract header identifiers were given");
  return ids;
}

// Example: requested [9, 4, 7] and qualifying [4, 9] give [9, 4]. An id repeated in requested is
// repeated in the result.
LineIds InRequestedOrder(const LineIds& requested, const LineIds& qualifying) {
  const std::unordered_set<int32_t> found(qualifying.begin(), qualifying.end());
  LineIds ordered;
  for (int32_t id : requested) {
    if (found.count(id) != 0) ordered.push_back(id);
  }
  return ordered;
}

void HoldHeaders(db::Connection& connection, const LineIds& header_ids) {
  // Rows are locked in CONTRACTHEADERID order, the same order every caller uses.
  db::LockRowsForUpdate(connection, "CONTRACTHEADER",
                        "CONTRACTHEADERID IN (" + SqlList(header_ids) + ")", "CONTRACTHEADERID");
}

void HoldPartnerOf(db::Connection& connection, int32_t header_id) {
  db::RecordsetPtr header =
      connection.Open("SELECT BUSINESSPARTNERID FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " +
                      db::SqlLong(header_id));
  // A missing header locks nothing. A null partner locks every header whose partner is null.
  if (!header->IsEOF()) {
    const Variant partner = header->Field(0);
    db::LockRowsForUpdate(connection, "CONTRACTHEADER",
                          partner.IsNull() ? std::string("BUSINESSPARTNERID IS NULL")
                                           : "BUSINESSPARTNERID = " + db::SqlLong(partner.ToLong()),
                          "CONTRACTHEADERID");
  }
  CloseRecordset(header);
}

void MoveLines(const LineIds& header_ids, int32_t status, const db::ConnectionPtr& connection) {
  ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
  // The third argument is left Missing. The connection goes in the fourth so that the lines change
  // in the caller's transaction.
  CallByName(
      lines, "ChangeLineStatus",
      {IdArray(header_ids), Variant(status), Variant::Missing(), ConnectionVariant(connection)});
}

void ExpireContractAlerts(const LineIds& header_ids) {
  ObjectPtr alerts = GetComponent("TalvoGeneral.Alert");
  // Missing fills every position this call leaves out.
  const Variant left_out = Variant::Missing();
  for (int32_t header_id : header_ids) {
    CallByName(alerts, "SetExpiryFlagAndStatus",
               {Variant(true), left_out, left_out, left_out, Variant(header_id), left_out, left_out,
                left_out, Variant(int32_t{EDocumentType::Contract}), left_out});
  }
}

}  // namespace talvo::contract_mts
