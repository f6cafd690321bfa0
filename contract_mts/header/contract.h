// TalvoContractMTS.Contract: creates, changes and routes contract headers.
// Runs in a transaction (joining the caller's or starting its own); every
// public operation votes, so one request's calls commit or roll back
// together.
#pragma once

#include <vector>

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
};

}  // namespace talvo::contract_mts
