// Deleting lines that are UnderDraft, Rejected or Terminated, with
// everything that hangs on them.
#include <string>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_errors.h"
#include "contract_mts/line/status_documents.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {
namespace {

// The tables whose rows belong to a line, emptied before the line goes.
// CONTRACTRESULT is among them: a line number used again later must not
// inherit the called and invoiced figures of the deleted line.
constexpr const char* kLineChildren[] = {"CONTRACTUSERDATA", "CONTRACTPRICE", "CONTRACTDISCOUNT",
                                         "CONTRACTDELSCHEDULE", "CONTRACTRESULT"};

// The attachments of the deleted lines (document type Contract, the
// header and the line as document), through the attachment component in
// this transaction: their rows go with the lines, their files only once the
// transaction commits, so a delete that rolls back keeps them.
void RemoveLineAttachments(int32_t header_id, const LineIds& line_ids) {
  if (line_ids.empty()) return;
  ObjectPtr attachments = GetComponent("TalvoGeneralMTS.Attachment");
  for (int32_t line_id : line_ids) {
    CallByName(attachments, "DeleteDocument",
               {Variant(int32_t{EDocumentType::Contract}), Variant(header_id), Variant(line_id)});
  }
}

}  // namespace

Variant ContractLine::DeleteLines(int32_t header_id, const Variant& line_ids,
                                  Variant& error_documents) {
  return Guard("TalvoContractMTS.ContractLine.DeleteLines", Votes::Yes, [&] {
    const LineIds requested = IdList(line_ids);
    const std::string header = db::SqlLong(header_id);
    auto sql = NewTextAccumulator();
    sql->Add("SELECT CONTRACTLINEID FROM CONTRACTLINE WHERE CONTRACTHEADERID = " + header);
    // UnderDraft, Rejected, Terminated.
    sql->Add(" AND LINESTATUS IN (5,15,30)");
    sql->Add(" AND CONTRACTLINEID IN (" + SqlList(requested) + " )");
    db::ConnectionPtr connection = GetTalvoConnection();
    LineIds refused;
    const LineIds deleted = IdentifyErrorDocuments(sql->Value(), requested, *connection, refused);
    ReportRefused(error_documents, refused, kLineStatusDoesNotAllow);
    if (!deleted.empty()) {
      const std::string lines = " WHERE CONTRACTHEADERID = " + header + " AND CONTRACTLINEID IN (" +
                                SqlList(deleted) + " )";
      for (const char* child : kLineChildren) {
        connection->Execute(std::string("DELETE FROM ") + child + lines);
      }
      RemoveLineAttachments(header_id, deleted);
      connection->Execute("DELETE FROM CONTRACTLINE" + lines);
    }
    VoteComplete();
    CloseConnection(connection);
    return IdArray(deleted);
  });
}

}  // namespace talvo::contract_mts
