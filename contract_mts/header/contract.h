// TalvoContractMTS.Contract: creates, changes and routes contract headers.
// Runs in a transaction (joining the caller's or starting its own); every
// public operation votes, so one request's calls commit or roll back
// together.
#pragma once

#include <string>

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
};

}  // namespace talvo::contract_mts
