// Activating an approved contract: the header becomes Active and each of
// its Approved lines is activated on its own merits (no active line of the
// same business identity may overlap it).
#include <string>

#include "contract_mts/header/contract.h"
#include "contract_mts/header/status_workflow.h"
#include "contract_mts/line/contract_utility.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {

void Contract::ActivateContract(int32_t header_id, Variant& error_documents) {
  Guard("TalvoContractMTS.Contract.ActivateContract", Votes::Yes, [&] {
    db::ConnectionPtr connection = GetTalvoConnection();
    HoldPartnerOf(*connection, header_id);
    auto sql = NewTextAccumulator();
    sql->Add("SELECT H.BUSINESSPARTNERID, H.BUYERID, L.SHIPFMADDR, L.PRODID, ");
    sql->Add("L.COMMCODE, L.ADMINOFFICE, L.EFFECTIVEDATE, L.EXPIRYDATE, L.CONTRACTLINEID");
    sql->Add(" FROM CONTRACTHEADER AS H INNER JOIN CONTRACTLINE AS L");
    sql->Add(" ON H.CONTRACTHEADERID = L.CONTRACTHEADERID");
    sql->Add(" WHERE H.CONTRACTHEADERID = " + db::SqlLong(header_id));
    sql->Add(" AND HEADERSTATUS = " + std::to_string(EContractHeaderStatus::Approved));
    // Only Approved lines are candidates: a Terminated or Draft line of an
    // approved contract keeps its status.
    sql->Add(" AND L.LINESTATUS = " + std::to_string(EContractLineStatus::Approved));
    sql->Add(" ORDER BY L.CONTRACTLINEID");
    db::RecordsetPtr lines = connection->Open(sql->Value(), db::CursorType::Static);
    lines->Detach();
    if (lines->IsEOF()) Raise(kHeaderNotInStatus, HeaderNotInStatusText());
    ContractUtility::ActivateLinesInRecordSet(header_id, *lines, error_documents);
    CloseRecordset(lines);
    // The header is Active whatever number of lines could be activated: a
    // line refused for an overlap is reported and can be activated with
    // ActivateContractLines once the overlapping line has ended.
    ChangeHeaderStatus(Variant(header_id), EContractHeaderStatus::Active, connection);
    VoteComplete();
    CloseConnection(connection);
  });
}

}  // namespace talvo::contract_mts
