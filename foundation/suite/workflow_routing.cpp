/*
 * Keeps each document's route as rows of NORDEROUTING, one per step and user, each selected
 * through the DOCUMENTTYPE/DOCUMENTID condition from OfDocument. WriteRoute replaces the rows and
 * numbers the steps from 1 in list order. CurrentStep finds the lowest step still pending, and
 * ReadStep lists that step's users. IsCurrentRouter combines the two to decide whether a user may
 * act now.
 */
#include "foundation/suite/workflow_routing.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/text.h"

namespace talvo::suite::routing {

std::string OfDocument(int32_t document_type, int32_t document_id) {
  return "DOCUMENTTYPE = " + db::SqlLong(document_type) +
         " AND DOCUMENTID = " + db::SqlLong(document_id);
}

void WriteRoute(db::Connection& connection, int32_t document_type, int32_t document_id,
                const std::vector<Step>& steps) {
  // The old rows go first, so a second layout of the same document never mixes with the first; an
  // empty list ends with no rows.
  connection.Execute("DELETE FROM NORDEROUTING WHERE " + OfDocument(document_type, document_id));
  int32_t step_no = 0;
  for (const Step& step : steps) {
    // The number advances once per Step, before its users are written, so the third Step becomes
    // STEPNO 3 whatever the earlier steps held.
    ++step_no;
    std::vector<std::string> written;
    for (const std::string& user : step.users) {
      // A user named twice in one step (two spellings of one partner user)
      // is one router of it.
      bool seen = false;
      for (const std::string& other : written) seen = seen || EqualsNoCase(other, user);
      if (seen) continue;
      written.push_back(user);
      auto sql = NewTextAccumulator();
      sql->Add("INSERT INTO NORDEROUTING (DOCUMENTTYPE, DOCUMENTID, STEPNO, USERID, ");
      sql->Add("SUPPLIERSTEP, STEPSTATUS) VALUES (" + db::SqlLong(document_type) + ", ");
      sql->Add(db::SqlLong(document_id) + ", " + db::SqlLong(step_no) + ", ");
      sql->Add(db::SqlString(user) + ", " + (step.supplier ? "1" : "0") + ", ");
      sql->Add(db::SqlLong(kPending) + ")");
      connection.Execute(sql->Value());
    }
  }
}

int32_t CurrentStep(db::Connection& connection, int32_t document_type, int32_t document_id) {
  db::RecordsetPtr rows = connection.Open("SELECT MIN(STEPNO) FROM NORDEROUTING WHERE " +
                                          OfDocument(document_type, document_id) +
                                          " AND STEPSTATUS = " + db::SqlLong(kPending));
  const Variant step = rows->IsEOF() ? Variant() : rows->Field(0);
  CloseRecordset(rows);
  return step.IsNull() || step.IsEmpty() ? 0 : step.ToLong();
}

Step ReadStep(db::Connection& connection, int32_t document_type, int32_t document_id,
              int32_t step_no) {
  Step step;
  db::RecordsetPtr rows =
      connection.Open("SELECT USERID, SUPPLIERSTEP FROM NORDEROUTING WHERE " +
                      OfDocument(document_type, document_id) +
                      " AND STEPNO = " + db::SqlLong(step_no) + " ORDER BY USERID");
  for (; !rows->IsEOF(); rows->MoveNext()) {
    step.users.push_back(rows->Field(0).ToString());
    // WriteRoute gives every row of a step the same flag, so the last row's value stands for the
    // whole step.
    step.supplier = rows->Field(1).ToLong() != 0;
  }
  CloseRecordset(rows);
  return step;
}

bool IsCurrentRouter(db::Connection& connection, int32_t document_type, int32_t document_id,
                     const std::string& user) {
  const int32_t step_no = CurrentStep(connection, document_type, document_id);
  if (step_no == 0) return false;
  for (const std::string& router :
       ReadStep(connection, document_type, document_id, step_no).users) {
    // Each stored name is compared with the trimmed user, ignoring case.
    if (EqualsNoCase(router, TrimSpaces(user))) return true;
  }
  return false;
}

}  // namespace talvo::suite::routing
