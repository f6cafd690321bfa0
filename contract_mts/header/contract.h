// TalvoContractMTS.Contract: creates, changes and routes contract headers.
// Runs in a transaction (joining the caller's or starting its own); every
// public operation votes, so one request's calls commit or roll back
// together.
#pragma once

#include <string>
#include <vector>

#include "contract_mts/line/status_documents.h"
#include "foundation/components/component.h"
#include "foundation/data_access/connection.h"
#include "foundation/values/dictionary.h"

namespace talvo::contract_mts {

// "Contract Header does not exist".
constexpr int32_t kContractHeaderDoesNotExist = -2147218976;

class Contract : public Component {
 public:
  const MethodTable& Methods() const override;

  // Inserts one CONTRACTHEADER row from the column values of `header_values`
  // and returns its identity.  Defaults (ORIGIN, CREATIONDATE,
  // EFFECTIVEDATE) and blank-to-null replacements are written back into
  // the caller's dictionary.
  int32_t CreateContractHeader(const DictionaryPtr& header_values);
  // Changes the header's columns named in `header_values`; a change of
  // currency converts the stored limits unless the caller gives new ones.
  void UpdateContractHeader(int32_t header_id, const DictionaryPtr& header_values);
  // Deletes the UnderDraft, Rejected and Terminated headers of
  // `header_ids` that nothing refers to, with their lines, tiers,
  // schedules, user data, results, attachments, routing and alerts.  The
  // others in a wrong status are reported in `error_documents`; referred
  // ones are kept and only logged.  Returns the deleted ids, or Empty.
  Variant DeleteHeader(const Variant& header_ids, Variant& error_documents);
  // A new UnderDraft, manual copy of the header with every line and
  // attachment; TITLE, EFFECTIVEDATE and EXPIRYDATE from `header_values`.
  // Returns the new header id.
  int32_t CopyContract(int32_t header_id, const DictionaryPtr& header_values);
  // A draft contract from an awarded quotation or bid (`origin`), or the
  // quotation's lines added to the contract CONTRACTID names.  Returns
  // {header id -> new line ids}; `errors` receives the per-line report.
  DictionaryPtr CreateContractFromQuotation(int32_t origin, const DictionaryPtr& input,
                                            Variant& errors);

  // Internal: the headers of `header_ids` nothing else refers to.
  std::vector<int32_t> GetContractsWithNoReferences(const std::vector<int32_t>& header_ids);

  // Sum of the header's line amounts; 0 for a header without lines.
  double GetTotalLineAmount(int32_t header_id, db::ConnectionPtr connection = nullptr);

  // ERP export (erp_export.cpp).  Sends the Active contract
  // CONTRACTHEADERID of `input` to the ERP for its PLANTCODE (with
  // ORDERSERIES, TITLE, ORDERTYPE) through NordeExchange.Out and records
  // the lines the ERP took: line id -> (document, item, price-book code,
  // discount-book code).  No dictionary when the ERP took nothing; what it
  // reported is in `errors`, with "LINES" the lines in the order sent.
  // `input` receives CONTRACTOFFICE (and RESULTTYPE when lines were taken).
  DictionaryPtr ExportContractToERP(const DictionaryPtr& input, Variant& errors);
  // One CONTRACTRESULT row per entry of `results` (line id -> document,
  // item, price-book code, discount-book code) with the contract, plant,
  // result type, order type and series and office of `input`.
  void InsertContractResult(const DictionaryPtr& input, const DictionaryPtr& results);
  // A label's text in a locale; the label itself when it has none there.
  std::string GetI18NText(const std::string& label_code, int32_t locale);

  // Header status workflow (status_*.cpp).  The lines of a contract move
  // with its header, except on activation, where each Approved line is
  // activated on its own merits.  Batch operations process the headers in
  // the needed status, report the others in `error_documents` (header id ->
  // error number) and return the processed ids, or Empty.
  //
  // A draft is routed through the tendering product's workflow when it is
  // installed (UnderApproval, or Approved when nobody needs to approve),
  // else approved at once.
  void SubmitContract(int32_t header_id);
  // The user's turn on contracts UnderApproval: approving routes each one
  // on and approves those with no approver left; rejecting rejects them.
  // Returns every header the user acted on.
  Variant ApproveContract(const Variant& header_ids, const std::string& user, bool user_is_supplier,
                          Variant& error_documents);
  Variant RejectContract(const Variant& header_ids, const std::string& user, bool user_is_supplier,
                         Variant& error_documents);
  // Rejected contracts back to UnderDraft; their alerts expire.
  Variant ResetContract(const Variant& header_ids, Variant& error_documents);
  // Approved or Active contracts to Terminated; their alerts expire.
  Variant TerminateContract(const Variant& header_ids, Variant& error_documents);
  // An Approved contract becomes Active, activating its Approved lines
  // that overlap no active line (the others in `error_documents`).
  void ActivateContract(int32_t header_id, Variant& error_documents);
  // Writes the status to the headers (an array, or one id) that do not have
  // it yet; on `connection` when given (left open).
  void ChangeHeaderStatus(const Variant& header_ids, int32_t header_status,
                          db::ConnectionPtr connection = nullptr);
  // Internal: reports the quotation-born lines of just approved contracts
  // (`headers`: header id -> (category, currency)) to the tendering
  // product for the current period (cost_reduction.cpp).
  void UpdateCostReductionForContracts(const DictionaryPtr& headers);
  // Internal: the headers the user may act on now; the others are added to
  // `others` as keys.
  LineIds ValidateCtrForRouting(const LineIds& header_ids, const std::string& user,
                                Variant& others);
  // Internal: header id -> BUYERID (text, empty for none).
  DictionaryPtr GetBuyers(const LineIds& header_ids);

 private:
  Variant Decide(const char* source, bool approve, const Variant& header_ids,
                 const std::string& user, bool user_is_supplier, Variant& error_documents);
  void ApproveRouted(const LineIds& routed, const std::string& user, const ObjectPtr& workflow,
                     DictionaryPtr& routing, const db::ConnectionPtr& connection);
  Variant MoveBatch(const char* source, const char* condition, int32_t status,
                    const Variant& header_ids, Variant& error_documents);
};

// The by-name entries of the status workflow (status_methods.cpp).
void AddStatusMethods(MethodTable& table);

}  // namespace talvo::contract_mts
