// Contract lines from the lines of an awarded quotation or bid, with their
// user data, tiers, schedules and attachments, all on the caller's
// connection and in the caller's transaction.
#include <optional>
#include <string>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/line_errors.h"
#include "contract_mts/line/line_values.h"
#include "contract_mts/line/quotation_input.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

constexpr int32_t kLastLineField = 28;

// The CONTRACTLINE column each plain field of a quotation line goes to, in
// the order they are set (fields 12, 14, 15, 16 and 22 are amounts, set
// apart; field 5 also sets MAXQUANTITY; field 21 is not read).
struct FieldColumn {
  int32_t field;
  const char* column;
};
constexpr FieldColumn kLeadingFields[] = {
    {0, "ORIGINDOCNO"}, {1, "ORIGINDOCLINENO"}, {2, "PRODID"},      {3, "PRODPARTNO"},
    {4, "PRODDESC"},    {5, "QUANTITY"},        {5, "MAXQUANTITY"}, {6, "UNIT"},
    {7, "DELBEGINDT"},  {8, "DELENDDT"},        {9, "BREAKUPTYPE"}, {10, "INCLPRICEBKP"},
    {11, "INCLDISCBKP"}};
constexpr FieldColumn kAmountFields[] = {
    {12, "PRICE"}, {14, "LANDEDCOST"}, {15, "HANDLNGCHG"}, {16, "FREIGHTCHG"}, {22, "LINEAMOUNT"}};
constexpr FieldColumn kTrailingFields[] = {
    {17, "TAXPERCENT"}, {18, "SHIPTOADDR"}, {19, "SHIPFMADDR"}, {20, "REMARK"},
    {23, "LEADTIME"},   {24, "LOTSIZE"},    {25, "PROJCODE"},   {26, "MANUFACRER"},
    {27, "MANPARTNO"},  {28, "SULRPARTNO"}};

// An amount-valued attribute of the tendering product's templates.
constexpr int32_t kAmountAttribute = 3;

// The terms of the header the lines go into.
struct HeaderTerms {
  Variant effective_date;
  Variant expiry_date;
  std::string currency;
};

// Read on the caller's connection: a header the caller has just written in
// this transaction is seen there and nowhere else.
std::optional<HeaderTerms> ReadHeaderTerms(int32_t header_id, db::Connection& connection) {
  auto sql = NewTextAccumulator();
  sql->Add("SELECT EFFECTIVEDATE, EXPIRYDATE, CURRENCYCODE FROM CONTRACTHEADER");
  sql->Add(" WHERE CONTRACTHEADERID = " + db::SqlLong(header_id));
  db::RecordsetPtr row = connection.Open(sql->Value());
  if (row->IsEOF()) return std::nullopt;
  HeaderTerms terms{
      BlankToNull(row->Field("EFFECTIVEDATE")), BlankToNull(row->Field("EXPIRYDATE")),
      row->Field("CURRENCYCODE").IsNull() ? std::string() : row->Field("CURRENCYCODE").ToString()};
  CloseRecordset(row);
  return terms;
}

// Amounts of a quotation priced in another currency than the contract's,
// converted at today's rate.  A blank amount is no amount: it stays NULL
// instead of failing the conversion.
class AmountConversion {
 public:
  AmountConversion(bool on, Variant from, std::string to)
      : on_(on), from_(std::move(from)), to_(std::move(to)) {
    if (on_) currency_ = GetComponent("MerexCommon.Currency");
  }
  bool on() const { return on_; }
  Variant operator()(const Variant& amount) const {
    if (amount.IsBlank()) return Variant::Null();
    if (!on_) return amount;
    return CallByName(currency_, "ConvertAmount",
                      {from_, Variant(to_), Variant(amount.ToCurrency()), Variant(Clock::Today())});
  }

 private:
  bool on_;
  Variant from_;
  std::string to_;
  ObjectPtr currency_;
};

void WriteLine(db::Recordset& lines, const SafeArray& table, int32_t row, int32_t origin,
               int32_t header_id, int32_t line_id, const HeaderTerms& terms,
               const AmountConversion& convert) {
  lines.AddNew();
  lines.SetField("CONTRACTHEADERID", Variant(header_id));
  lines.SetField("CONTRACTLINEID", Variant(line_id));
  lines.SetField("ORIGIN", Variant(origin));
  lines.SetField("LINESTATUS", Variant(int32_t{EContractLineStatus::UnderDraft}));
  lines.SetField("EFFECTIVEDATE", terms.effective_date);
  lines.SetField("EXPIRYDATE", terms.expiry_date);
  for (const FieldColumn& f : kLeadingFields) {
    lines.SetField(f.column, BlankToNull(table.At(f.field, row)));
  }
  Variant line_amount;
  for (const FieldColumn& f : kAmountFields) {
    const Variant amount = convert(table.At(f.field, row));
    lines.SetField(f.column, amount);
    line_amount = amount;  // LINEAMOUNT comes last
  }
  // The quotation's amount is the contract's limit for the line.
  lines.SetField("MAXAMOUNT", line_amount);
  lines.SetField("DISCPERC", BlankToNull(table.At(13, row)));
  lines.SetField("DISCAMOUNT", Variant(0.0));
  for (const FieldColumn& f : kTrailingFields) {
    lines.SetField(f.column, BlankToNull(table.At(f.field, row)));
  }
}

// The user data as it is stored: blanks as NULL and, when the quotation is
// in another currency, amount-valued attributes converted.
Variant StorableUserData(const Variant& user_data, const AmountConversion& convert) {
  SafeArray table = FieldTable(user_data, "USERDATA", 1, 4);
  for (int32_t i : table.Indexes(2)) {
    for (int32_t field = 2; field <= 4; ++field)
      table.At(field, i) = BlankToNull(table.At(field, i));
  }
  if (convert.on() && table.Length(2) > 0) {
    SafeArray codes(0, table.Length(2) - 1);
    int32_t at = 0;
    for (int32_t i : table.Indexes(2)) codes.At(at++) = table.At(2, i);
    const DictionaryPtr details =
        CallByName(GetComponent("NordeTemplate.Attribute"), "GetMultipleAttributesDetails",
                   {Variant(codes), Variant(SafeArray::FromList({Variant("DATATYPE")}))})
            .AsDictionary();
    for (int32_t i : table.Indexes(2)) {
      const Variant detail = table.At(2, i).IsNull() ? Variant() : details->Item(table.At(2, i));
      if (!detail.IsArray() || detail.AsArray().empty()) continue;
      const Variant& data_type = detail.AsArray().At(detail.AsArray().LBound());
      if (!data_type.IsBlank() && data_type.ToLong() == kAmountAttribute) {
        table.At(3, i) = convert(table.At(3, i));
      }
    }
  }
  return Variant(std::move(table));
}

// The price tiers as stored: prices converted like the line's.
Variant StorablePriceTiers(const Variant& tiers, const AmountConversion& convert) {
  if (!tiers.IsArray() || tiers.AsArray().empty()) return tiers;
  SafeArray table = FieldTable(tiers, "PRICEBREAKUP", 1, 3);
  for (int32_t i : table.Indexes(2)) table.At(3, i) = convert(table.At(3, i));
  return Variant(std::move(table));
}

// The attachment rows with the quotation line of element 0 replaced by the
// new line.  A row of a refused or unknown quotation line keeps line 0, so
// its file is kept at the contract's level rather than lost.
Variant LineAttachmentRows(const Variant& rows, const Dictionary& line_map) {
  if (!rows.IsArray() || rows.AsArray().Dimensions() != 1) {
    Raise(err::kInvalidProcedureCall, "LINEATTACHMENTS must be a one-dimensional array of rows");
  }
  SafeArray mapped = rows.AsArray();
  for (int32_t i : mapped.Indexes()) {
    Variant& row = mapped.At(i);
    if (!row.IsArray() || row.AsArray().empty()) {
      Raise(err::kInvalidProcedureCall, "Each of LINEATTACHMENTS must be an attachment row");
    }
    SafeArray& cells = row.MutableArray();
    Variant& line = cells.At(cells.LBound());
    line = Variant(MappedLine(line_map, line));
  }
  return Variant(std::move(mapped));
}

// The optional tier and schedule tables and the attachment rows, checked
// before the first line is written so that a malformed one is reported as
// such rather than midway.
void CheckOptionalTables(const Dictionary& in) {
  for (const char* key : {"DISCOUNTBREAKUP", "DELIVERYSCHEDULE"}) {
    const Variant table = in.Item(Variant(key));
    if (table.IsArray() && !table.AsArray().empty()) FieldTable(table, key, 1, 3);
  }
  if (in.Exists(Variant("LINEATTACHMENTS"))) {
    LineAttachmentRows(in.Item("LINEATTACHMENTS"), Dictionary());
  }
}

}  // namespace

Variant ContractLine::CreateCtrLineFromQtn(int32_t origin, int32_t header_id,
                                           const DictionaryPtr& input, Variant& errors,
                                           const db::ConnectionPtr& connection) {
  return Guard("TalvoContractMTS.ContractLine.CreateCtrLineFromQtn", Votes::Yes, [&] {
    if (!connection) Raise(err::kObjectRequired, "Object required: a connection");
    const Dictionary& in = *input;
    auto error_values = Dictionary::Create();
    errors = Variant(error_values);
    auto line_map = Dictionary::Create();

    const std::optional<HeaderTerms> terms = ReadHeaderTerms(header_id, *connection);
    if (!terms) {
      error_values->Add(Variant(int32_t{0}),
                        Variant(SafeArray::FromList({Variant(kLineHeaderDoesNotExist)})));
      VoteComplete();
      return Variant(SafeArray());
    }
    // Every table is checked before the first row is written.
    const SafeArray& table = FieldTable(in.Item("LINEDETAILS"), "LINEDETAILS", 0, kLastLineField);
    // Only a contract that existed before names its currency against the
    // quotation's; a header made from the quotation took the quotation's.
    const bool conversion =
        in.Exists(Variant("CONTRACTID")) &&
        !EqualsNoCase(in.Item("CURRENCYCODE").IsBlank() ? "" : in.Item("CURRENCYCODE").ToString(),
                      terms->currency);
    const AmountConversion convert(conversion, in.Item("CURRENCYCODE"), terms->currency);
    const Variant user_data =
        in.Exists(Variant("USERDATA")) ? StorableUserData(in.Item("USERDATA"), convert) : Variant();
    const Variant price_tiers = StorablePriceTiers(in.Item("PRICEBREAKUP"), convert);
    CheckOptionalTables(in);

    db::RecordsetPtr lines =
        connection->Open("SELECT * FROM CONTRACTLINE WHERE 0=1", db::CursorType::Static,
                         db::LockType::BatchOptimistic);
    lines->Detach();
    int32_t line_id = GetMaxLineIdInHeader(header_id, connection);
    for (int32_t row : table.Indexes(2)) {
      // Every row takes a number, a refused one too: the numbers follow
      // the quotation's rows, with gaps where a row was refused.
      ++line_id;
      const Variant quotation_line = table.At(1, row);
      Variant codes;
      if (GetErrorValues(table, row, codes)) {
        error_values->Add(quotation_line, codes);
        line_map->Add(quotation_line, Variant(int32_t{0}));
        continue;
      }
      // The map refuses a quotation line number given twice before its
      // row is written.
      line_map->Add(quotation_line, Variant(line_id));
      WriteLine(*lines, table, row, origin, header_id, line_id, *terms, convert);
    }
    lines->Attach(connection);
    lines->UpdateBatch();
    CloseRecordset(lines);

    const Variant map(line_map);
    if (in.Exists(Variant("USERDATA"))) {
      InsertContractUserData(header_id, map, user_data, in.Item("UNIT"), connection);
    }
    if (in.Exists(Variant("PRICEBREAKUP"))) {
      AddPriceBreakUpsFromQtn(header_id, map, price_tiers, connection);
    }
    if (in.Exists(Variant("DISCOUNTBREAKUP"))) {
      AddDiscBreakUpsFromQtn(header_id, map, in.Item("DISCOUNTBREAKUP"), connection);
    }
    if (in.Exists(Variant("DELIVERYSCHEDULE"))) {
      AddDelSchedulesFromQtn(header_id, map, in.Item("DELIVERYSCHEDULE"), connection);
    }
    if (in.Exists(Variant("LINEATTACHMENTS"))) {
      CallByName(GetComponent("TalvoGeneralMTS.Attachment"), "InsertAttachments",
                 {Variant(int32_t{EDocumentType::Contract}), Variant(header_id),
                  LineAttachmentRows(in.Item("LINEATTACHMENTS"), *line_map)});
    }
    VoteComplete();
    return Variant(line_map->Items());
  });
}

}  // namespace talvo::contract_mts
