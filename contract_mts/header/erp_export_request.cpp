/*
 * Builds the request that the export sends to the exchange for one contract and plant.
 * GatherExportRequest reads the header fields, the optional delivery schedules and the buyer's
 * locale into a Context. HeaderArray then turns the header into a 22-slot array of codes and
 * captions. Next, FillLine writes one column per valid line into a 19-row line table and two 2-row
 * book tables. The tables are packed into a request dictionary, and the ExportRequest also carries
 * the line ids, the book tables and the contract office, which the caller uses to record what the
 * ERP took.
 */
#include "contract_mts/header/erp_export_request.h"

#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/enums/enums.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

// The header fields the export reads, and the line fields, in the order
// the request's tables use them.
const std::vector<const char*> kHeaderFields = {"BUSINESSPARTNERID", "EFFECTIVEDATE",
                                                "EXPIRYDATE",        "PAYMENTTERMCODE",
                                                "DELIVERYTERMCODE",  "SHIPTOADDR",
                                                "CURRENCYCODE",      "BUYERID",
                                                "CONTRACTOFFICE",    "ORIGINDOCNUM",
                                                "CREATIONDATE",      "SUPPLIERID",
                                                "PAYMENTMETHODCODE", "DELIVERYMETHODCODE",
                                                "PACKAGINGTERMCODE", "WARRANTYTERMCODE",
                                                "PENALTYTERMCODE",   "REMARKS",
                                                "DELIVERYSCHEDULE"};
// FillLine reads each line's values by position, with v.At(9) and v.At(10) deciding the books, so
// the order of this list matters to those reads.
const std::vector<const char*> kLineFields = {
    "PRODPARTNO",  "EFFECTIVEDATE", "EXPIRYDATE",  "QUANTITY",     "UNIT",        "PRICE",
    "DISCAMOUNT",  "DISCPERC",      "BREAKUPTYPE", "INCLPRICEBKP", "INCLDISCBKP", "MINQUANTITY",
    "MAXQUANTITY", "LEADTIME",      "REMARK",      "MANUFACRER",   "MANPARTNO",   "SULRPARTNO"};

// Captions of the free-text header fields, by label: header index -> field.
struct Caption {
  // The slot in the header array; the captions fill 16 to 21, after the fixed slots 0 to 15.
  int32_t index;
  const char* label;
  const char* field;
};
const std::vector<Caption> kHeaderCaptions = {
    {16, "QLBCT0055", "PAYMENTMETHODCODE"}, {17, "QLBCT0423", "DELIVERYMETHODCODE"},
    {18, "QLBCT0056", "PACKAGINGTERMCODE"}, {19, "QLBCT0059", "WARRANTYTERMCODE"},
    {20, "QLBCT0060", "PENALTYTERMCODE"},   {21, "QLBCT0028", "REMARKS"}};
// The same label as the REMARKS caption; each line's remark gets it in line slot 13.
constexpr const char* kRemarkLabel = "QLBCT0028";

Variant Names(const std::vector<const char*>& names) {
  VariantList list;
  for (const char* name : names) list.push_back(Variant(name));
  return Variant(SafeArray::FromList(std::move(list)));
}

// Null and Empty both read as "", so a caption or user-data text never fails on a missing value.
std::string TextOf(const Variant& value) {
  return value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
}

// Used to skip the ship-to address lookup when the id is blank or 0.
bool IsZeroOrBlank(const Variant& value) {
  return value.IsBlank() || (value.IsNumeric() && value.ToDouble() == 0);
}

// What the export reads once per request.
struct Context {
  ObjectPtr queries;
  int32_t header_id;
  DictionaryPtr header;  // R
  int32_t locale;
  DictionaryPtr schedules;  // S, null when the contract sends none
  // Starts as a single space and is replaced by the segmentation parameter when that parameter is
  // non-empty.
  std::string delimiter;
  std::string plant_code;
  LabelText label_text;

  // The label text in the buyer's locale, then " : ", then the value's text; a label text L with a
  // Null value gives "L : ".
  std::string CaptionOf(const char* label, const Variant& value) const {
    return label_text(label, locale) + " : " + TextOf(value);
  }
};

SafeArray HeaderArray(const Context& c, const Dictionary& input) {
  const Dictionary& r = *c.header;
  auto field = [&](const char* name) { return r.Item(Variant(name)); };
  ObjectPtr partners = GetComponent("MerexCommon.BusinessPartner");
  ObjectPtr users = GetComponent("MerexCommon.User");
  ObjectPtr contacts = GetComponent("NordeGeneral.Contact");
  const Variant partner = field("BUSINESSPARTNERID");
  // 22 slots, indexes 0 to 21; slots 6 and 12 stay Empty when their address lookups are skipped.
  SafeArray h(0, 21);
  h.At(0) = input.Item(Variant("ORDERSERIES"));
  h.At(1) = CallByName(partners, "GetPartnerCode", {partner});
  h.At(2) = input.Item(Variant("TITLE"));
  h.At(3) = field("EFFECTIVEDATE");
  h.At(4) = field("EXPIRYDATE");
  h.At(5) = field("PAYMENTTERMCODE");
  if (!IsZeroOrBlank(field("SHIPTOADDR"))) {
    h.At(6) = CallByName(partners, "GetAddressCode", {field("SHIPTOADDR")});
  }
  h.At(7) = field("CURRENCYCODE");
  h.At(8) = CallByName(users, "GetUserCode", {Variant(TextOf(field("BUYERID")))});
  h.At(9) = field("DELIVERYTERMCODE");
  h.At(10) = field("CONTRACTOFFICE");
  h.At(11) = input.Item(Variant("ORDERTYPE"));
  // The partner's own address; only a positive id is resolved to a code.
  const int32_t address = CallByName(partners, "GetPartnerAddressId", {partner}).ToLong();
  if (address > 0) h.At(12) = CallByName(partners, "GetAddressCode", {Variant(address)});
  h.At(13) = field("ORIGINDOCNUM");
  h.At(14) =
      CallByName(contacts, "GetContactDetails", {partner, field("SUPPLIERID")}).AsArray().At(0);
  h.At(15) = field("CREATIONDATE");
  // Slots 16 to 21 are written here from kHeaderCaptions, each as a caption of its field.
  for (const Caption& caption : kHeaderCaptions) {
    h.At(caption.index) = Variant(c.CaptionOf(caption.label, field(caption.field)));
  }
  return h;
}

// The line's user data as texts "display name : value text value", in the
// order of its attributes; Empty when it has none.
Variant UserDataTexts(const Context& c, const ObjectPtr& attributes, int32_t line_id) {
  const DictionaryPtr user_data =
      CallByName(c.queries, "GetContractUserData", {Variant(c.header_id), Variant(line_id)})
          .AsDictionary();
  // A line without user data leaves line slot 17 Empty.
  if (user_data->Count() == 0) return Variant();
  // One call fetches the display names of every attribute code of the line.
  const DictionaryPtr names =
      CallByName(attributes, "GetMultipleAttributesDetails",
                 {Variant(user_data->Keys()), Names({"DISPLAYNAME"}), Variant(c.locale)})
          .AsDictionary();
  VariantList texts;
  for (const auto& entry : user_data->entries()) {
    // An attribute the template does not know shows its code.
    const std::string name = names->Exists(entry.key)
                                 ? TextOf(names->Item(entry.key).AsArray().At(0))
                                 : TextOf(entry.key);
    const SafeArray& values = entry.value.AsArray();  // (UNITCODE, VALUE, TEXTVALUE)
    // VALUE and TEXTVALUE are concatenated: name "Colour", VALUE Null and TEXTVALUE "red" give
    // "Colour : red".
    texts.push_back(Variant(name + " : " + TextOf(values.At(1)) + TextOf(values.At(2))));
  }
  return Variant(SafeArray::FromList(std::move(texts)));
}

void FillLine(const Context& c, const ObjectPtr& attributes, int32_t i, int32_t line_id,
              const SafeArray& v, ExportRequest& out, SafeArray& lines) {
  lines.At(0, i) = PartWithoutProject(v.At(0), c.delimiter);
  for (int32_t k = 1; k <= 7; ++k) lines.At(k, i) = v.At(k);
  lines.At(8, i) = v.At(4);
  lines.At(9, i) = v.At(8);
  // A Null minimum or maximum quantity leaves its slot Empty rather than Null.
  if (!v.At(11).IsNull()) lines.At(10, i) = v.At(11);
  if (!v.At(12).IsNull()) lines.At(11, i) = v.At(12);
  lines.At(12, i) = v.At(13);
  lines.At(13, i) = Variant(c.CaptionOf(kRemarkLabel, v.At(14)));
  // Slots 14 to 16 take values 15 to 17, because value 14 went into the remark caption in slot 13.
  for (int32_t k = 14; k <= 16; ++k) lines.At(k, i) = v.At(k + 1);
  lines.At(17, i) = UserDataTexts(c, attributes, line_id);
  // Schedules exist only when the header asks for them and one was returned; lines without an
  // entry keep slot 18 Empty.
  if (c.schedules && c.schedules->Exists(Variant(line_id))) {
    lines.At(18, i) = c.schedules->Item(Variant(line_id));
  }
  const Variant header(c.header_id), line(line_id);
  // Without the flag the book column stays Empty, and InsertContractResult then writes no
  // PRICEBOOKCODE for the line.
  if (v.At(9).ToBool()) {
    out.price_books.At(0, i) = CallByName(c.queries, "GetPriceDiscountBreakups",
                                          {header, line, Variant(int32_t{EBreakupKind::PRICE})});
    out.price_books.At(1, i) = Variant(BookCode('P', c.header_id, line_id, c.plant_code));
  }
  if (v.At(10).ToBool()) {
    out.discount_books.At(0, i) =
        CallByName(c.queries, "GetPriceDiscountBreakups",
                   {header, line, Variant(int32_t{EBreakupKind::DISCOUNT})});
    out.discount_books.At(1, i) = Variant(BookCode('D', c.header_id, line_id, c.plant_code));
  }
}

}  // namespace

std::string BookCode(char kind, int32_t header_id, int32_t line_id, const std::string& plant_code) {
  return std::string(1, kind) + std::to_string(header_id) + "-" + std::to_string(line_id) + "-" +
         UpperCase(TrimSpaces(plant_code));
}

// Finds the delimiter without regard to case and keeps the text after its first occurrence: "PRJ1
// A-100" with the default " " gives "A-100". A value with no delimiter is returned unchanged.
Variant PartWithoutProject(const Variant& part_number, const std::string& delimiter) {
  if (part_number.IsNull() || part_number.IsEmpty() || delimiter.empty()) return part_number;
  const std::string part = part_number.ToString();
  const std::string upper_part = UpperCase(part);
  const size_t at = upper_part.find(UpperCase(delimiter));
  if (at == std::string::npos) return part_number;
  return Variant(part.substr(at + delimiter.size()));
}

ExportRequest GatherExportRequest(const ObjectPtr& queries, int32_t header_id,
                                  const Dictionary& input, const std::string& plant_code,
                                  int32_t exchange_id, const LabelText& label_text) {
  // Starts with locale 0, no schedules and a space as delimiter; the header, schedules and locale
  // are filled next.
  Context c{queries, header_id, nullptr, 0, nullptr, " ", plant_code, label_text};
  c.header =
      CallByName(queries, "GetContractHeaderDetails", {Variant(header_id), Names(kHeaderFields)})
          .AsDictionary();
  const bool sends_schedules = c.header->Item(Variant("DELIVERYSCHEDULE")).ToBool();
  if (sends_schedules) {
    const Variant schedules =
        CallByName(queries, "GetContractDeliverySchedule", {Variant(header_id), Variant(0)});
    // No dictionary when the contract has no schedules.
    if (schedules.IsObject() && schedules.AsObject()) c.schedules = schedules.AsDictionary();
  }
  ObjectPtr users = GetComponent("MerexCommon.User");
  // This must run before HeaderArray, since every caption is looked up in this locale.
  c.locale =
      CallByName(users, "GetUserLocale", {Variant(TextOf(c.header->Item(Variant("BUYERID"))))})
          .ToLong();

  ExportRequest out;
  out.contract_office = c.header->Item(Variant("CONTRACTOFFICE"));
  const SafeArray header_array = HeaderArray(c, input);

  const DictionaryPtr valid = CallByName(queries, "GetValidContractLinesForExport",
                                         {Variant(header_id), Names(kLineFields)})
                                  .AsDictionary();
  // Column i of every table belongs to line_ids.At(i), because the loop below walks entries() in
  // the same order; ExportContractToERP matches the ERP's answer columns by that index.
  out.line_ids = valid->Keys();
  const int32_t n = valid->Count();
  // 19 rows (0 to 18) by one column per valid line.
  SafeArray lines(0, 18, 0, n - 1);
  out.price_books = SafeArray(0, 1, 0, n - 1);
  out.discount_books = SafeArray(0, 1, 0, n - 1);
  // Read once: the parameter is the same for every line.
  const std::string delimiter = CallByName(GetComponent("NordeUtility.Parameter"), "GetParameter",
                                           {Variant("DELIMETERFORPROJECTSEGMENTATION")})
                                    .ToString();
  if (!delimiter.empty()) c.delimiter = delimiter;
  ObjectPtr attributes = CreateDirect("NordeTemplate.Attribute");
  for (int32_t i = 0; i < n; ++i) {
    const auto& entry = valid->entries()[static_cast<size_t>(i)];
    FillLine(c, attributes, i, entry.key.ToLong(), entry.value.AsArray(), out, lines);
  }

  // The book tables go into the request and also stay in out, where the caller reads their book
  // codes for the result rows.
  out.request = Dictionary::Create();
  out.request->Add(Variant("BISID"), Variant(exchange_id));
  out.request->Add(Variant("HEADERFIELD"), Variant(header_array));
  out.request->Add(Variant("LINEFIELD"), Variant(std::move(lines)));
  out.request->Add(Variant("PRICEBOOK"), Variant(out.price_books));
  out.request->Add(Variant("DISCOUNT"), Variant(out.discount_books));
  return out;
}

}  // namespace talvo::contract_mts
