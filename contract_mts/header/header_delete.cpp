// Deleting contracts with everything that hangs on them.
#include <string>
#include <vector>

#include "contract_mts/header/contract.h"
#include "contract_mts/header/status_workflow.h"
#include "contract_mts/line/status_documents.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/enums/enums.h"
#include "foundation/errors/error_handler.h"

namespace talvo::contract_mts {
namespace {

// The number logged for a contract kept because something refers to it.
constexpr int32_t kHeaderReferenced = -2147218976;

// The rows of a contract, dependent tables first.
constexpr const char* kContractRows[] = {"CONTRACTUSERDATA",    "CONTRACTPRICE",
                                         "CONTRACTDISCOUNT",    "CONTRACTRESULT",
                                         "CONTRACTDELSCHEDULE", "CONTRACTLINE"};

// The routing of the tendering product's workflow, when it is installed.
ObjectPtr RoutingWhenInstalled() {
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  if (!CallByName(configuration, "HasApplication", {Variant("Norde")}).ToBool()) return nullptr;
  return GetComponent("NordeWorkflow.MaintainWorkflow");
}

// What hangs on each contract outside its rows: attachments (their files
// are removed only once this transaction commits), routing and alerts.
void RemoveDocuments(const LineIds& headers) {
  ObjectPtr attachments = GetComponent("TalvoGeneralMTS.Attachment");
  ObjectPtr alerts = GetComponent("TalvoGeneral.Alert");
  ObjectPtr routing = RoutingWhenInstalled();
  const Variant contract(int32_t{EDocumentType::Contract});
  const Variant missing = Variant::Missing();
  for (int32_t header : headers) {
    CallByName(attachments, "DeleteDocument", {contract, Variant(header), Variant(int32_t{0})});
    if (routing) {
      CallByName(routing, "DeleteRoutingInfo",
                 {Variant(int32_t{ERoutingDocumentType::Contract}), Variant(header)});
    }
    CallByName(alerts, "SetExpiryFlagAndStatus",
               {Variant(true), missing, missing, missing, Variant(header), missing, missing,
                missing, contract, missing});
  }
}

}  // namespace

Variant Contract::DeleteHeader(const Variant& header_ids, Variant& error_documents) {
  return Guard("TalvoContractMTS.Contract.DeleteHeader", Votes::Yes, [&] {
    // Each identifier is a 32-bit integer before any SQL is built, and
    // counted once.
    const LineIds requested = IdList(header_ids);
    db::ConnectionPtr connection = GetTalvoConnection();
    // The statuses read decide what is deleted: the headers are held until
    // this transaction ends, so that none is submitted or activated
    // meanwhile.  Deletable: UnderDraft, Rejected, Terminated.
    const LineIds deletable = HoldHeadersInStatus(
        *connection, requested, " AND HEADERSTATUS IN( 5,15,30)", error_documents);
    const LineIds deleted = GetContractsWithNoReferences(deletable);
    if (!deleted.empty()) {
      const std::string headers = " WHERE CONTRACTHEADERID IN (" + SqlList(deleted) + " )";
      for (const char* table : kContractRows) {
        connection->Execute(std::string("DELETE FROM ") + table + headers);
      }
      RemoveDocuments(deleted);
      connection->Execute("DELETE FROM CONTRACTHEADER" + headers);
    }
    VoteComplete();
    CloseConnection(connection);
    return IdArray(deleted);
  });
}

std::vector<int32_t> Contract::GetContractsWithNoReferences(
    const std::vector<int32_t>& header_ids) {
  return Guard("TalvoContractMTS.Contract.GetContractsWithNoReferences", [&] {
    std::vector<int32_t> free;
    if (header_ids.empty()) return free;
    ObjectPtr checker = GetComponent("Merex.ReferentialChecker");
    for (int32_t header : header_ids) {
      const bool referred =
          CallByName(checker, "HasReferences",
                     {Variant("TalvoContractMTS.Contract"), Variant("CONTRACTHEADER"),
                      Variant(SafeArray::FromList({Variant("CONTRACTHEADERID")})),
                      Variant(SafeArray::FromList({Variant(header)}))})
              .ToBool();
      if (!referred) {
        free.push_back(header);
        continue;
      }
      // A referred contract is kept without an entry in the caller's error
      // documents: the pages list what was deleted, and the log tells the
      // administrator why the rest stayed.
      ErrorRecord record;
      record.number = kHeaderReferenced;
      record.source = "TalvoContractMTS.Contract.GetContractsWithNoReferences";
      record.description = "Contract header is referenced";
      try {
        LogError(record, record.source,
                 "Contract header cannot be deleted because of existing references in  other "
                 "table(s). Contract Header ID : " +
                     std::to_string(header));
      } catch (...) {
        // The log is a courtesy: a failing one does not stop the delete.
      }
    }
    return free;
  });
}

}  // namespace talvo::contract_mts
