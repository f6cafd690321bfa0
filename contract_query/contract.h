// TalvoContract.Contract: read-only questions about contracts.
//
// Every method follows the same frame: create the text accumulator, open a
// connection, build the SQL from fixed fragments and rendered values, read
// the rows into the result, close what it opened and return; on failure the
// frame closes what it opened and reports through RaiseError with the
// method's source name.  The class keeps no state between calls.
#pragma once

#include <string>

#include "foundation/components/component.h"
#include "foundation/values/date_time.h"
#include "foundation/values/dictionary.h"

namespace talvo::contract_query {

class Contract : public Component {
 public:
  const MethodTable& Methods() const override;

  // Detail queries.
  DictionaryPtr GetContractHeaderDetails(int32_t contract_header_id,
                                         const Variant& field_names = Variant::Missing());
  bool IsLinePresent(int32_t contract_header_id);
  DictionaryPtr GetContractLineDetails(int32_t contract_header_id, int32_t contract_line_id,
                                       const Variant& field_names = Variant::Missing());
  // Null (no dictionary) when `field_names` holds no array or only blanks.
  DictionaryPtr GetAllLinesFromHeader(int32_t header_id, const Variant& field_names);
  // Empty when the line has no tiers of that kind.
  Variant GetPriceDiscountBreakups(int32_t header_id, int32_t line_id, int32_t breakup_kind);
  DictionaryPtr GetContractUserData(int32_t header_id, int32_t line_id,
                                    const Variant& attribute_code = Variant::Missing());
  DictionaryPtr getMultipleContractHeaderFields(const Variant& contract_header_ids,
                                                const Variant& field_names);

  // Effective price lookup.  The line of highest precedence among the
  // partner's active lines valid on `date` (product before commodity, the
  // office's own before all-office), or, with both identifiers given, the
  // named active line of the partner; null when there is none.
  DictionaryPtr GetEffectivePrice(int32_t partner_id, int32_t product_id,
                                  const std::string& commodity_code,
                                  const std::string& admin_office, DateTime date,
                                  const std::string& unit, double quantity,
                                  const Variant& contract_header_id = Variant::Missing(),
                                  const Variant& contract_line_id = Variant::Missing());
  Variant GetContractHdrLineAttachments(int32_t contract_header_id, int32_t contract_line_id);
  // One eight-element array per product that has a line, under the
  // product's key; empty when no product has one.
  DictionaryPtr GetEffectivePriceforPdts(const std::string& admin_office, DateTime date,
                                         double quantity, const DictionaryPtr& product_details);
  // Null when the contract has no schedules.
  DictionaryPtr GetContractDeliverySchedule(int32_t contract_header_id,
                                            int32_t contract_line_id = 0);

  // Search and listings.
  //
  // The SQL text of the contract search page: one row per line within the
  // criteria's ranges that the user "CURRENTUSER" may see (their own
  // contracts, and the active ones open to all buyers); a text that selects
  // nothing when no criterion is given.  The text is the site engine's, to
  // be run as it stands.
  std::string SearchContracts(const DictionaryPtr& criteria);
  // The same search, run: one page of rows, "ROWS" (an array of one
  // dictionary per row, column name -> value) and "MORE" (true when a
  // further page follows).  `page_size` 1..1000, 100 when left out; `page`
  // counts from 1.
  DictionaryPtr SearchContractRows(const DictionaryPtr& criteria,
                                   const Variant& page_size = Variant::Missing(),
                                   const Variant& page = Variant::Missing());
  // The active lines of a product, ordered by supplier: a table indexed
  // (row, field) with the columns named in `line_field_names`; Empty when
  // there is none.
  Variant GetActiveContractFieldsperSupplier(int32_t product_id, const Variant& line_field_names);
  // The buyer's draft contracts with a partner in a category: a table
  // (row, field) of CONTRACTHEADERID, TITLE, EFFECTIVEDATE, EXPIRYDATE;
  // Empty when there is none or an identifier is not positive.
  Variant GetAllContractsPerBPAndCatgCode(int32_t partner_id, int32_t category_id,
                                          const std::string& buyer_id);
  // Active lines of the categories expiring within `maximum_interval` days
  // (or already expired) without an RFQ yet: header text -> line texts.
  DictionaryPtr GetContractsForAutomaticRFQGeneration(const Variant& categories,
                                                      int32_t maximum_interval);

  // Export and activity queries over the ERP's result rows (CONTRACTRESULT).
  //
  // The contract's lines that are not terminated, in line order: line id ->
  // array of the named CONTRACTLINE columns (NULL kept); fails with
  // -2147218939 when there is none.
  DictionaryPtr GetValidContractLinesForExport(int32_t contract_id, const Variant& field_names);
  // The result rows of one source (EContractResultType) grouped by line:
  // line id -> table (field, row) of the named columns, NULL as "";
  // restricted to one line (not 0) and one plant (not "").
  DictionaryPtr GetExportContractDetails(int32_t contract_id, int32_t result_type,
                                         const Variant& field_names, int32_t contract_line_id = 0,
                                         const std::string& plant = std::string());
  // Plant code -> array of the named columns, from the rows of one line.
  DictionaryPtr GetAllContractPlantsDetails(int32_t contract_id, const Variant& field_names,
                                            int32_t result_type);
  // Plant code -> (sum of CALLEDAMOUNT, sum of INVOICEDAMOUNT) of its ERP rows.
  DictionaryPtr GetSumOfActivityDetailsbyPlant(int32_t contract_id, int32_t result_type);
  // Plant code -> table (0 contract, 1 buyer's employee number, 2 ERP
  // document; row) of the active contracts' ERP rows; null when none.
  DictionaryPtr GetActiveContractsWithPlants();

  // Limit and schedule checks.
  //
  // Whether adding the quantity and amount (in `currency`) keeps the line
  // and the header within the limits they enforce (VALUECONTROL).
  bool IsQtyAmountWithinRange(int32_t header_id, int32_t line_id, double quantity_to_add,
                              double amount_to_add, const std::string& currency);
  // Whether no schedule of the line lies before `begin_date` (or after
  // `end_date` when given).
  bool IsDelSchedulesWithinLineDelDates(int32_t header_id, int32_t line_id, DateTime begin_date,
                                        const Variant& end_date = Variant::Missing());
  // Whether the line's scheduled quantities add up to no more than its QUANTITY.
  bool IsDelScheduleQtywithinLimits(int32_t header_id, int32_t line_id);
};

}  // namespace talvo::contract_query
