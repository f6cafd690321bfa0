// Activating Approved lines: a line becomes Active only when no active line
// of the same business identity overlaps its validity window.
//
// Check and write happen under one lock per partner: the contract headers
// of the partner are held until the transaction ends (PostgreSQL: FOR
// UPDATE; SQLite: the write lock the transaction holds from its start), so
// two activations for one partner take turns, and the second reads the
// lines the first activated before deciding.
#include <string>
#include <unordered_set>
#include <vector>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/contract_utility.h"
#include "contract_mts/line/line_errors.h"
#include "contract_mts/line/line_values.h"
#include "contract_mts/line/status_documents.h"
#include "contract_mts/line/status_overlap.h"
#include "foundation/components/component_host.h"
#include "foundation/components/guard.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

// One Approved line, as the candidate result set gives it.
struct Candidate {
  int32_t line_id = 0;
  std::string identity;
  LineWindow window;
  Variant expiry;
};

std::string PartnerCondition(const Variant& partner) {
  return partner.IsNull() ? "BUSINESSPARTNERID IS NULL"
                          : "BUSINESSPARTNERID = " + db::SqlLong(partner.ToLong());
}

// Holds the partner until the transaction ends, so that two activations
// for one partner cannot both find the field clear: first a lock on the
// partner itself, which also covers contracts not yet committed (two
// callers each activating in a header of their own making), then the
// partner's committed contracts, in header order, against their other
// writers.
void HoldPartner(db::Connection& connection, const Variant& partner) {
  db::LockKey(connection, db::KeyLock::PartnerActivation, partner.IsNull() ? 0 : partner.ToLong());
  db::LockRowsForUpdate(connection, "CONTRACTHEADER", PartnerCondition(partner),
                        "CONTRACTHEADERID");
}

// The windows of every active line of the partner; `own_active` receives
// the active lines of `header_id` (a candidate found among them was
// activated by another caller since it was read).
ActiveLineWindows ActiveWindows(db::Connection& connection, const Variant& partner,
                                int32_t header_id, std::unordered_set<int32_t>& own_active) {
  auto sql = NewTextAccumulator();
  sql->Add("SELECT L.CONTRACTHEADERID, L.CONTRACTLINEID, L.SHIPFMADDR, L.PRODID, L.COMMCODE,");
  sql->Add(" L.ADMINOFFICE, L.EFFECTIVEDATE, L.EXPIRYDATE FROM CONTRACTLINE AS L");
  sql->Add(" INNER JOIN CONTRACTHEADER AS H ON H.CONTRACTHEADERID = L.CONTRACTHEADERID");
  sql->Add(" WHERE L.LINESTATUS = " + std::to_string(EContractLineStatus::Active) + " AND H." +
           PartnerCondition(partner));
  ActiveLineWindows windows;
  db::RecordsetPtr rows = connection.Open(sql->Value());
  for (; !rows->IsEOF(); rows->MoveNext()) {
    windows.Add(ActiveLineWindows::IdentityOf(rows->Field(2), rows->Field(3), rows->Field(4),
                                              rows->Field(5)),
                LineWindow::Of(rows->Field(6), rows->Field(7)));
    if (rows->Field(0).ToLong() == header_id) own_active.insert(rows->Field(1).ToLong());
  }
  CloseRecordset(rows);
  return windows;
}

std::vector<Candidate> ReadCandidates(db::Recordset& lines) {
  std::vector<Candidate> candidates;
  for (; !lines.IsEOF(); lines.MoveNext()) {
    candidates.push_back(Candidate{
        lines.Field("CONTRACTLINEID").ToLong(),
        ActiveLineWindows::IdentityOf(lines.Field("SHIPFMADDR"), lines.Field("PRODID"),
                                      lines.Field("COMMCODE"), lines.Field("ADMINOFFICE")),
        LineWindow::Of(lines.Field("EFFECTIVEDATE"), lines.Field("EXPIRYDATE")),
        lines.Field("EXPIRYDATE")});
  }
  return candidates;
}

// One ContractLineExpires alert per activated line with an expiry date,
// from the contract's buyer to the buyer, active on the expiry date.  A
// contract without a buyer has nobody to tell; a buyer who does not
// subscribe to the alert would get no row, so the batch is not built.
void RaiseExpiryAlerts(int32_t header_id, const std::string& buyer,
                       const std::vector<const Candidate*>& expiring) {
  if (expiring.empty() || IsBlankText(buyer)) return;
  ObjectPtr alerts = GetComponent("TalvoGeneral.Alert");
  const Variant receivers(SafeArray::FromList({Variant(buyer)}));
  if (!CallByName(alerts, "IsUserSubscribedAlert",
                  {receivers, Variant(int32_t{ENotificationType::MAILANDWEBALERT}),
                   Variant(int32_t{EAlertType::ContractLineExpires})})
           .ToBool()) {
    return;
  }
  SafeArray alert =
      SafeArray::FromList({Variant(int32_t{ENotificationType::MAILANDWEBALERT}),
                           Variant(int32_t{EAlertType::ContractLineExpires}), Variant(header_id),
                           Variant(), Variant(), Variant(""), Variant(buyer), Variant::Null(),
                           Variant::Null(), Variant::Null(), Variant::Null()});
  for (const Candidate* line : expiring) {
    alert.At(3) = Variant(line->line_id);
    alert.At(4) = line->expiry;
    auto batch = Dictionary::Create();
    batch->Add(Variant(buyer), Variant(alert));
    CallByName(alerts, "RaiseAlerts", {Variant(batch)});
  }
}

}  // namespace

namespace ContractUtility {

Variant ActivateLinesInRecordSet(int32_t header_id, db::Recordset& lines,
                                 Variant& error_documents) {
  return Guard("TalvoContractMTS.ContractUtility.ActivateLinesInRecordSet", [&]() -> Variant {
    if (lines.IsEOF()) return Variant();
    const Variant partner = lines.Field("BUSINESSPARTNERID");
    const Variant buyer_value = lines.Field("BUYERID");
    const std::string buyer = buyer_value.IsNull() ? "" : buyer_value.ToString();
    const std::vector<Candidate> candidates = ReadCandidates(lines);

    db::ConnectionPtr connection = GetTalvoConnection();
    HoldPartner(*connection, partner);
    std::unordered_set<int32_t> own_active;
    ActiveLineWindows active = ActiveWindows(*connection, partner, header_id, own_active);

    LineIds activated;
    std::vector<const Candidate*> expiring;
    for (const Candidate& line : candidates) {
      int32_t refusal = 0;
      if (own_active.count(line.line_id) != 0) {
        refusal = kLineStatusDoesNotAllow;
      } else if (active.Overlaps(line.identity, line.window)) {
        refusal = kActiveLineOverlaps;
      }
      if (refusal != 0) {
        ErrorDocuments(error_documents, false)->SetItem(Variant(line.line_id), Variant(refusal));
        continue;
      }
      // Lines activated earlier in this call block the later ones.
      active.Add(line.identity, line.window);
      activated.push_back(line.line_id);
      if (!line.expiry.IsNull()) expiring.push_back(&line);
    }
    if (!activated.empty()) {
      ObjectPtr writer = GetComponent("TalvoContractMTS.ContractLine");
      CallByName(writer, "ChangeLineStatus",
                 {Variant(header_id), Variant(int32_t{EContractLineStatus::Active}),
                  IdArray(activated), ConnectionVariant(connection)});
      RaiseExpiryAlerts(header_id, buyer, expiring);
    }
    CloseConnection(connection);
    return IdArray(activated);
  });
}

}  // namespace ContractUtility

Variant ContractLine::ActivateContractLines(int32_t header_id, const Variant& line_ids,
                                            Variant& error_documents) {
  return Guard("TalvoContractMTS.ContractLine.ActivateContractLines", Votes::Yes, [&] {
    const LineIds requested = IdList(line_ids);
    db::ConnectionPtr connection = GetTalvoConnection();
    // The partner's contracts are held before the candidates are read, so
    // a line another caller activates or terminates meanwhile is read as
    // it now stands.
    db::RecordsetPtr header =
        connection->Open("SELECT BUSINESSPARTNERID FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " +
                         db::SqlLong(header_id));
    if (!header->IsEOF()) HoldPartner(*connection, header->Field(0));
    CloseRecordset(header);

    auto sql = NewTextAccumulator();
    sql->Add("SELECT H.BUSINESSPARTNERID, H.BUYERID, L.SHIPFMADDR, L.PRODID, ");
    sql->Add("L.COMMCODE, L.ADMINOFFICE, L.EFFECTIVEDATE, L.EXPIRYDATE, L.CONTRACTLINEID");
    sql->Add(" FROM CONTRACTLINE AS L INNER JOIN CONTRACTHEADER AS H ");
    sql->Add(" ON L.CONTRACTHEADERID = H.CONTRACTHEADERID");
    sql->Add(" WHERE L.CONTRACTHEADERID = " + db::SqlLong(header_id));
    sql->Add(" AND LINESTATUS = " + std::to_string(EContractLineStatus::Approved));
    sql->Add(" AND CONTRACTLINEID IN (" + SqlList(requested) + ")");
    sql->Add(" ORDER BY L.CONTRACTLINEID");
    db::RecordsetPtr candidates = connection->Open(sql->Value(), db::CursorType::Static);
    candidates->Detach();
    CloseConnection(connection);

    Variant result;
    if (candidates->IsEOF()) {
      ReportRefused(error_documents, requested, kLineStatusDoesNotAllow);
    } else {
      const int32_t approved = candidates->RecordCount();
      result = ContractUtility::ActivateLinesInRecordSet(header_id, *candidates, error_documents);
      if (static_cast<size_t>(approved) != requested.size()) {
        // The lines that were not Approved (or are not lines of the
        // contract), unless already reported.
        std::unordered_set<int32_t> done;
        if (result.IsArray()) {
          for (const Variant& id : result.AsArray().elements()) done.insert(id.ToLong());
        }
        DictionaryPtr report = ErrorDocuments(error_documents, false);
        for (int32_t id : requested) {
          if (done.count(id) == 0 && !report->Exists(Variant(id))) {
            report->Add(Variant(id), Variant(kLineStatusDoesNotAllow));
          }
        }
      }
    }
    CloseRecordset(candidates);
    VoteComplete();
    return result;
  });
}

}  // namespace talvo::contract_mts
