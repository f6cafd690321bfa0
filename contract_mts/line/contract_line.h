// TalvoContractMTS.ContractLine: the transactional writer of contract lines
// and of their price and discount breakups (quantity tiers).
//
// Runs in a transaction (joining the caller's or starting its own).  The
// operations that vote call VoteComplete at the end of their success path
// and VoteAbort when they fail, so that one request's calls commit or roll
// back together; GetMaxLineIdInHeader, UpdatePriceBreakUps,
// UpdateDiscountBreakUps, GetContractPriceDiscFromBreakup and the copies of
// tiers cast no vote of their own.
//
// A line's tier state: no tiers (INCLPRICEBKP and INCLDISCBKP not set,
// BREAKUPTYPE free) -> first tier of a kind added (that kind's flag 1,
// BREAKUPTYPE taken from the call when the line had no tier of either kind)
// -> last tier of a kind deleted (its flag 0; BREAKUPTYPE NULL when no tier
// of the other kind remains).  While a kind's flag is set, every change of
// its tiers or of the line's quantity brings the line's price or discount,
// and LINEAMOUNT, into line with the tier that applies.
#pragma once

#include "foundation/components/component.h"
#include "foundation/data_access/connection.h"
#include "foundation/values/date_time.h"
#include "foundation/values/dictionary.h"

namespace talvo::contract_mts {

struct BreakupKind;

class ContractLine : public Component {
 public:
  const MethodTable& Methods() const override;

  // Inserts a line under the header, numbered highest existing + 1, from
  // the column values of `line_values`.  Defaults (ORIGIN, EFFECTIVEDATE,
  // MAXQUANTITY raised under VALUECONTROL 1) stay in the caller's
  // dictionary.  Returns the new CONTRACTLINEID.
  int32_t CreateContractLine(int32_t header_id, const DictionaryPtr& line_values);

  // Writes the columns of `line_values` into one line (`line_id` given) or
  // into every line of the header (`line_id` Missing), all rows in one
  // batch after every check has passed.  Blank values become Null in the
  // caller's dictionary and NULL in the rows.
  void UpdateContractLine(int32_t header_id, const DictionaryPtr& line_values,
                          const Variant& line_id = Variant::Missing());

  // Line status operations.  Each takes a batch of lines of one contract,
  // processes those whose status allows it and reports the others in
  // `error_documents` (line id -> error number), never stopping at the
  // first.  The result is the array of processed line ids, or Empty.
  //
  // Approved lines become Active, unless an active line of the same
  // partner, ship-from address, product, commodity and office overlaps
  // their validity (kActiveLineOverlaps).  Each activated line with an
  // expiry date raises a ContractLineExpires alert to the buyer.
  Variant ActivateContractLines(int32_t header_id, const Variant& line_ids,
                                Variant& error_documents);

  // Highest CONTRACTLINEID of the header, 0 when it has none, read on the
  // caller's connection.  Inside a transaction the header row is locked
  // first, so that two writers numbering lines of one header take turns.
  int32_t GetMaxLineIdInHeader(int32_t header_id, const db::ConnectionPtr& connection);

  // One tier: (quantity, price) or (quantity, discount percent, discount
  // amount).  `breakup_type` (EBreakupType) applies when the line has no
  // tiers yet; Missing means Minimum.
  void AddPriceBreakup(int32_t header_id, int32_t line_id, const Variant& tier,
                       const Variant& breakup_type = Variant::Missing());
  void AddDiscountBreakup(int32_t header_id, int32_t line_id, const Variant& tier,
                          const Variant& breakup_type = Variant::Missing());
  // Deletes the tiers of the given quantities (an array of numbers).
  void DeletePriceBreakups(int32_t header_id, int32_t line_id, const Variant& quantities);
  void DeleteDiscountBreakups(int32_t header_id, int32_t line_id, const Variant& quantities);
  // New values for existing tiers: a two-dimensional array, first index the
  // field (0 quantity, 1 price / 1 percent, 2 amount), second the tier.
  void UpdatePriceBreakUps(int32_t header_id, int32_t line_id, const Variant& tiers);
  void UpdateDiscountBreakUps(int32_t header_id, int32_t line_id, const Variant& tiers);

  // The tier of a line that applies to `quantity`: Empty when the line has
  // no tier of that kind (EBreakupKind), else a two-element array: (price,
  // Empty) or (discount percent, discount amount).  UPTO lines take the
  // smallest tier at or above the quantity (the largest when it exceeds
  // them all); any other type the largest tier at or below it (the
  // smallest when it is below them all).
  Variant GetContractPriceDiscFromBreakup(int32_t header_id, int32_t line_id, double quantity,
                                          int32_t breakup_type, int32_t breakup_kind);

  // Called and invoiced figures reported by a procurement application
  // (`application` keys its own result row of the line).  An order adds
  // its quantity and amount to the called figures of the row (made by the
  // application's first order), the line and the header, and raises the
  // limit alerts the totals before it call for; an invoice moves its
  // figures from called to invoiced and needs the row.  Totals move in the
  // database, so postings at the same moment never lose one another.
  void UpdateCalledValues(int32_t header_id, int32_t line_id, const std::string& application,
                          double quantity, double amount);
  void UpdateInvoicedValues(int32_t header_id, int32_t line_id, const std::string& application,
                            double quantity, double amount);
  // The same with the amount in `currency`, converted to the contract's
  // currency first.
  void UpdateCalledValues21(int32_t header_id, int32_t line_id, const std::string& application,
                            double quantity, double amount, const std::string& currency);
  void UpdateInvoicedValues21(int32_t header_id, int32_t line_id, const std::string& application,
                              double quantity, double amount, const std::string& currency);

  // The ERP road: fetches through NordeExchange.Out the figures the ERP
  // holds for the lines of an Active contract exported to `plant`, stores
  // them in the lines' ERP rows and makes each imported line's totals the
  // sums of its ERP rows and the header's amounts the sums over those
  // lines, raising the limit alerts the new totals call for.  `errors` is
  // handed to the exchange.  Returns the ERP's activity table, or Empty
  // (nothing changed) when the ERP sent none.
  Variant ImportActivityDetailsFromERP(int32_t header_id, const std::string& plant,
                                       Variant& errors);

  // Delivery schedules: one dated quantity per line and date (time of day
  // included).  None of them votes; the caller's transaction decides.
  //
  // Adds one schedule after checking the date against the line's delivery
  // window (DELBEGINDT..DELENDDT, bounds inside) and refusing a second
  // schedule on the same date.
  void InsertDeliverySchedule(int32_t header_id, int32_t line_id, DateTime delivery_date,
                              double quantity);
  // New quantities for existing schedules: `schedules` maps a delivery date
  // (a date, or text that reads as one) to its quantity.  Dates without a
  // schedule are ignored; nothing is inserted.
  void UpdateDeliverySchedule(int32_t header_id, int32_t line_id, const DictionaryPtr& schedules);
  // Deletes the schedules of the given dates (an array); dates without a
  // schedule are ignored.
  void DeleteDeliverySchedule(int32_t header_id, int32_t line_id, const Variant& delivery_dates);

  // Sets `line_status` on the lines of the headers (an array, or one id)
  // that do not have it yet: every line of them, or those of `line_ids`
  // when it is an array.  Works on `connection` when given (left open),
  // else on one of its own.
  void ChangeLineStatus(const Variant& header_ids, int32_t line_status,
                        const Variant& line_ids = Variant::Missing(),
                        db::ConnectionPtr connection = nullptr);
  // Deletes UnderDraft, Rejected and Terminated lines with their user
  // data, tiers, delivery schedules, results and attachments.
  Variant DeleteLines(int32_t header_id, const Variant& line_ids, Variant& error_documents);
  // Approved and Active lines become Terminated.
  Variant TerminateContractLines(int32_t header_id, const Variant& line_ids,
                                 Variant& error_documents);

  // Lines of an awarded quotation or bid (`origin`, EContractOrigin) as
  // UnderDraft lines of the header, with their user data, tiers, schedules
  // and attachments, on the caller's connection.  `errors` receives a new
  // dictionary: quotation line number -> codes of its blank required
  // fields, or 0 -> (kLineHeaderDoesNotExist) for a header that does not
  // exist.  Returns the new line ids in row order, 0 for rows not written.
  Variant CreateCtrLineFromQtn(int32_t origin, int32_t header_id, const DictionaryPtr& input,
                               Variant& errors, const db::ConnectionPtr& connection);
  // Copies lines of a header with their tiers, schedules and (unless the
  // defaults say COPYLINEDOCS false) attachments: into the header the
  // defaults name (CONTRACTHEADERID, EFFECTIVEDATE, EXPIRYDATE), or within
  // the source header under new numbers.  Element i of the result is the
  // copy of `line_ids`(i).
  Variant CopyContractLine(int32_t source_header_id, const Variant& line_ids, bool new_line_ids,
                           const Variant& defaults = Variant::Missing());

  // Internal to the deliverable.

  // Stores user-defined attribute values of new lines: `user_data` is a
  // two-dimensional array (field, row) with field 1 the source line, 2 the
  // attribute code, 3 the value, 4 the text value; `line_map` maps source
  // lines to new ones (rows whose line maps to nothing or 0 are skipped);
  // `attribute_units` maps attribute codes to arrays whose element 0 is the
  // unit code.  Works on the caller's connection and leaves it open.
  void InsertContractUserData(int32_t header_id, const Variant& line_map, const Variant& user_data,
                              const Variant& attribute_units, const db::ConnectionPtr& connection);

  // Tiers and schedules of quotation lines: `table` is (field, row) with
  // field 1 the quotation line, 2 the quantity (price, discount) or date
  // (schedule), 3 the price, percent or quantity; rows whose line maps to
  // nothing or 0 in `line_map` are skipped.  On the caller's connection.
  void AddPriceBreakUpsFromQtn(int32_t header_id, const Variant& line_map, const Variant& table,
                               const db::ConnectionPtr& connection);
  void AddDiscBreakUpsFromQtn(int32_t header_id, const Variant& line_map, const Variant& table,
                              const db::ConnectionPtr& connection);
  void AddDelSchedulesFromQtn(int32_t header_id, const Variant& line_map, const Variant& table,
                              const db::ConnectionPtr& connection);

  // Bring the line's flags, price or discount and amount into line with its
  // tiers.  `connection` is the caller's: closed, and reopened (the caller
  // gets the new handle) when the line had to be written.
  void UpdateCtrLineForPriceBkp(int32_t header_id, int32_t line_id, db::ConnectionPtr& connection,
                                int32_t breakup_type);
  void UpdateCtrLineForDiscBkp(int32_t header_id, int32_t line_id, db::ConnectionPtr& connection,
                               int32_t breakup_type);

  // Copy the tiers of source lines to target lines: `line_map` is a
  // two-dimensional array, (0, j) the source and (1, j) the target line.
  // The lines' flags and amounts are the caller's to copy.
  void CopyPriceBreakups(int32_t source_header_id, int32_t target_header_id,
                         const Variant& line_map, const db::ConnectionPtr& connection);
  void CopyDiscountBreakups(int32_t source_header_id, int32_t target_header_id,
                            const Variant& line_map, const db::ConnectionPtr& connection);
  // Copies every schedule of the source lines to the target lines of
  // `line_map` (as for the tiers), dates and quantities unchanged, on the
  // caller's connection.  The target lines' windows are not tested.
  void CopyDeliverySchedules(int32_t source_header_id, int32_t target_header_id,
                             const Variant& line_map, const db::ConnectionPtr& connection);

 private:
  // The steps price and discount tiers share; `source` names the public
  // operation for the failure layout.
  void AddBreakup(const BreakupKind& kind, const char* source, int32_t header_id, int32_t line_id,
                  const Variant& tier, const Variant& breakup_type);
  void DeleteBreakups(const BreakupKind& kind, const char* source, int32_t header_id,
                      int32_t line_id, const Variant& quantities);
  void UpdateBreakups(const BreakupKind& kind, const char* source, int32_t header_id,
                      int32_t line_id, const Variant& tiers);
  void UpdateLineForBreakups(const BreakupKind& kind, const char* source, int32_t header_id,
                             int32_t line_id, db::ConnectionPtr& connection, int32_t breakup_type);
  void CopyBreakups(const BreakupKind& kind, const char* source, int32_t source_header_id,
                    int32_t target_header_id, const Variant& line_map,
                    const db::ConnectionPtr& connection);
};

}  // namespace talvo::contract_mts
