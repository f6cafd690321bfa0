// Copying contract lines, into another contract (the copy of a contract)
// or within their own under new numbers, with their tiers, schedules and,
// on request, attachments.
#include <string>
#include <utility>
#include <vector>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/contract_utility.h"
#include "contract_mts/line/line_errors.h"
#include "contract_mts/line/line_values.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {
namespace {

// What a copy does not take over: it has no origin document, nothing was
// called off or invoiced against it, and no RFQ was generated from it.
// User-defined attribute values stay with the source line as well: they
// were given under the source's template and are entered again for the
// copy.
constexpr const char* kNotCopied[] = {"ORIGINDOCNO",      "ORIGINDOCLINENO", "CALLEDQUANTITY",
                                      "INVOICEDQUANTITY", "CALLEDAMOUNT",    "INVOICEDAMOUNT",
                                      "RFQGENERATED"};

// Where the copies go and what they take from the caller's defaults.
struct CopyTarget {
  int32_t header_id = 0;
  bool has_defaults = false;
  Variant effective_date, expiry_date;
  bool copy_documents = true;
};

CopyTarget TargetOf(int32_t source_header_id, const Variant& defaults, bool new_line_ids) {
  CopyTarget target;
  target.header_id = source_header_id;
  if (defaults.IsObject()) {
    const Dictionary& given = *defaults.AsDictionary();
    const Variant header = given.Item("CONTRACTHEADERID");
    // Without a target the copies would land under header 0.
    if (header.IsBlank() || header.ToLong() <= 0) {
      Raise(kLineHeaderDoesNotExist, "The defaults of a line copy name no target contract header");
    }
    target.header_id = header.ToLong();
    target.has_defaults = true;
    target.effective_date = given.Item("EFFECTIVEDATE");
    target.expiry_date = given.Item("EXPIRYDATE");
    if (given.Exists(Variant("COPYLINEDOCS"))) {
      target.copy_documents = IsSet(given.Item("COPYLINEDOCS"));
    }
  }
  // The old numbers in the same header are the source lines' own keys.
  if (!new_line_ids && target.header_id == source_header_id) {
    Raise(err::kInvalidProcedureCall,
          "Lines copied within their own contract need new line numbers");
  }
  if (!CheckIfExistsInTable("CONTRACTHEADER", SafeArray::FromList({Variant("CONTRACTHEADERID")}),
                            SafeArray::FromList({Variant(target.header_id)}),
                            SafeArray::FromList({Variant(false)}))) {
    Raise(kLineHeaderDoesNotExist, "Contract Header does not exist");
  }
  return target;
}

// Every column of a source line, read on the copy's connection.
DictionaryPtr SourceLine(int32_t header_id, int32_t line_id, db::Connection& connection) {
  auto sql = NewTextAccumulator();
  sql->Add("SELECT * FROM CONTRACTLINE WHERE CONTRACTHEADERID = " + db::SqlLong(header_id));
  sql->Add(" AND CONTRACTLINEID = " + db::SqlLong(line_id));
  db::RecordsetPtr row = connection.Open(sql->Value());
  if (row->IsEOF()) Raise(kContractLineDoesNotExist, "Contract Line does not exist");
  auto values = Dictionary::Create();
  for (int32_t i = 0; i < row->FieldCount(); ++i) {
    values->Add(Variant(row->FieldName(i)), row->Field(i));
  }
  CloseRecordset(row);
  return values;
}

// A line map of the tier and schedule copies: (0, j) source, (1, j) copy.
Variant LineMap(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  if (pairs.empty()) return Variant();
  SafeArray map(0, 1, 0, static_cast<int32_t>(pairs.size()) - 1);
  for (size_t j = 0; j < pairs.size(); ++j) {
    map.At(0, static_cast<int32_t>(j)) = Variant(pairs[j].first);
    map.At(1, static_cast<int32_t>(j)) = Variant(pairs[j].second);
  }
  return Variant(std::move(map));
}

}  // namespace

Variant ContractLine::CopyContractLine(int32_t source_header_id, const Variant& line_ids,
                                       bool new_line_ids, const Variant& defaults) {
  return Guard("TalvoContractMTS.ContractLine.CopyContractLine", Votes::Yes, [&] {
    if (!line_ids.IsArray()) Raise(err::kTypeMismatch, "Type mismatch: the lines to copy");
    const SafeArray& sources = line_ids.AsArray();
    const CopyTarget target = TargetOf(source_header_id, defaults, new_line_ids);
    SafeArray copies(0, sources.Length() == 0 ? -1 : sources.UBound());

    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr lines =
        connection->Open("SELECT * FROM CONTRACTLINE WHERE 0=1", db::CursorType::Static,
                         db::LockType::BatchOptimistic);
    lines->Detach();
    int32_t highest = new_line_ids ? GetMaxLineIdInHeader(target.header_id, connection) : 0;
    std::vector<std::pair<int32_t, int32_t>> price_map, discount_map, schedule_map;
    std::vector<std::pair<int32_t, int32_t>> copied;  // source, copy: for the attachments
    for (int32_t i : sources.Indexes()) {
      const int32_t source_line = sources.At(i).ToLong();
      DictionaryPtr line = SourceLine(source_header_id, source_line, *connection);
      Dictionary& values = *line;
      if (target.has_defaults) {
        values.SetItem(Variant("EFFECTIVEDATE"), target.effective_date);
        values.SetItem(Variant("EXPIRYDATE"), target.expiry_date);
      }
      const int32_t copy_line = new_line_ids ? ++highest : source_line;
      for (const char* column : kNotCopied) values.Remove(Variant(column));
      values.SetItem(Variant("CONTRACTHEADERID"), Variant(target.header_id));
      values.SetItem(Variant("CONTRACTLINEID"), Variant(copy_line));
      values.SetItem(Variant("ORIGIN"), Variant(int32_t{EContractOrigin::Manual}));
      values.SetItem(Variant("LINESTATUS"), Variant(int32_t{EContractLineStatus::UnderDraft}));
      // Computed afresh from the copied terms; a NULL input counts as 0
      // (no discount amount, no landed cost), as in the stored line.
      values.SetItem(
          Variant("LINEAMOUNT"),
          Variant(ContractUtility::CalculateAmount(
              StoredNumber(values.Item("QUANTITY")), StoredNumber(values.Item("PRICE")),
              StoredNumber(values.Item("DISCPERC")), StoredNumber(values.Item("DISCAMOUNT")),
              StoredNumber(values.Item("LANDEDCOST")))));
      lines->AddNew();
      for (const auto& entry : values.entries()) {
        lines->SetField(entry.key.ToString(),
                        entry.value.IsBlank() ? Variant::Null() : entry.value);
      }
      if (IsSet(values.Item("INCLPRICEBKP"))) price_map.emplace_back(source_line, copy_line);
      if (IsSet(values.Item("INCLDISCBKP"))) discount_map.emplace_back(source_line, copy_line);
      schedule_map.emplace_back(source_line, copy_line);
      copied.emplace_back(source_line, copy_line);
      copies.At(i) = Variant(copy_line);
    }
    if (!copied.empty()) {
      lines->Attach(connection);
      lines->UpdateBatch();
    }
    CloseRecordset(lines);
    if (!price_map.empty()) {
      CopyPriceBreakups(source_header_id, target.header_id, LineMap(price_map), connection);
    }
    if (!discount_map.empty()) {
      CopyDiscountBreakups(source_header_id, target.header_id, LineMap(discount_map), connection);
    }
    if (!schedule_map.empty()) {
      CopyDeliverySchedules(source_header_id, target.header_id, LineMap(schedule_map), connection);
    }
    if (target.copy_documents && !copied.empty()) {
      ObjectPtr attachments = GetComponent("TalvoGeneralMTS.Attachment");
      for (const auto& [source_line, copy_line] : copied) {
        CallByName(attachments, "CopyDocument",
                   {Variant(int32_t{EDocumentType::Contract}), Variant(source_header_id),
                    Variant(target.header_id), Variant(source_line), Variant(copy_line)});
      }
    }
    VoteComplete();
    CloseConnection(connection);
    return Variant(std::move(copies));
  });
}

}  // namespace talvo::contract_mts
