// Copying a contract into a new draft with all its lines and attachments.
#include <string>

#include "contract_mts/header/contract.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {
namespace {

// What a copy does not take over: its own identity, the document it came
// from, the mark of an export to the ERP system and the running totals of
// the source.
constexpr const char* kNotCopied[] = {"CONTRACTHEADERID", "EXPORTED", "ORIGINDOCNUM",
                                      "CALLEDAMOUNT", "INVOICEDAMOUNT"};

Variant Given(const Dictionary& values, const char* column) {
  return values.Item(ColumnKey(values, column));
}

// Every column of the source header; null when it has no row.  The header
// is held until the copy's transaction ends, as a deletion holds it: a
// deletion either waits for the whole copy or goes first, and the copy then
// finds no source instead of copying half of one.
DictionaryPtr SourceHeader(int32_t header_id, db::Connection& connection) {
  auto sql = NewTextAccumulator();
  sql->Add("SELECT * FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " + db::SqlLong(header_id));
  db::RecordsetPtr row = db::OpenRowsForUpdate(connection, sql->Value());
  if (row->IsEOF()) return nullptr;
  auto values = Dictionary::Create();
  for (int32_t i = 0; i < row->FieldCount(); ++i) {
    values->Add(Variant(row->FieldName(i)), row->Field(i));
  }
  CloseRecordset(row);
  return values;
}

int32_t InsertHeader(const Dictionary& values, db::Connection& connection) {
  db::RecordsetPtr header = connection.Open("SELECT * FROM CONTRACTHEADER WHERE 0=1",
                                            db::CursorType::Static, db::LockType::Optimistic);
  header->AddNew();
  for (const auto& entry : values.entries()) {
    header->SetField(entry.key.ToString(), entry.value.IsBlank() ? Variant::Null() : entry.value);
  }
  header->Update();
  const int32_t header_id = header->Field("CONTRACTHEADERID").ToLong();
  CloseRecordset(header);
  return header_id;
}

SafeArray LinesOf(int32_t header_id, db::Connection& connection) {
  auto sql = NewTextAccumulator();
  sql->Add("SELECT CONTRACTLINEID FROM CONTRACTLINE WHERE CONTRACTHEADERID = ");
  sql->Add(db::SqlLong(header_id) + " ORDER BY CONTRACTLINEID");
  db::RecordsetPtr rows = connection.Open(sql->Value());
  VariantList ids;
  for (; !rows->IsEOF(); rows->MoveNext()) ids.push_back(rows->Field(int32_t{0}));
  CloseRecordset(rows);
  return SafeArray::FromList(std::move(ids));
}

}  // namespace

int32_t Contract::CopyContract(int32_t header_id, const DictionaryPtr& header_values) {
  return Guard("TalvoContractMTS.Contract.CopyContract", Votes::Yes, [&] {
    const Dictionary& given = *header_values;
    db::ConnectionPtr connection = GetTalvoConnection();
    DictionaryPtr header = SourceHeader(header_id, *connection);
    if (!header) Raise(kContractHeaderDoesNotExist, "Contract Header does not exist");
    Dictionary& values = *header;
    for (const char* column : kNotCopied) values.Remove(Variant(column));
    values.SetItem(Variant("TITLE"), Given(given, "TITLE"));
    values.SetItem(Variant("ORIGIN"), Variant(int32_t{EContractOrigin::Manual}));
    values.SetItem(Variant("CREATIONDATE"), Variant(Clock::Today()));
    values.SetItem(Variant("EFFECTIVEDATE"), Given(given, "EFFECTIVEDATE"));
    values.SetItem(Variant("EXPIRYDATE"), Given(given, "EXPIRYDATE"));
    values.SetItem(Variant("HEADERSTATUS"), Variant(int32_t{EContractHeaderStatus::UnderDraft}));
    const int32_t copy_id = InsertHeader(values, *connection);

    const SafeArray lines = LinesOf(header_id, *connection);
    if (!lines.empty()) {
      // The lines keep their numbers under the new header and take its
      // dates; their attachments come with the contract's below.
      auto defaults = Dictionary::Create();
      defaults->Add(Variant("CONTRACTHEADERID"), Variant(copy_id));
      defaults->Add(Variant("EFFECTIVEDATE"), Given(given, "EFFECTIVEDATE"));
      defaults->Add(Variant("EXPIRYDATE"), Given(given, "EXPIRYDATE"));
      defaults->Add(Variant("COPYLINEDOCS"), Variant(false));
      CallByName(GetComponent("TalvoContractMTS.ContractLine"), "CopyContractLine",
                 {Variant(header_id), Variant(lines), Variant(false), Variant(defaults)});
    }
    // Every attachment of the contract, its lines' included, each under
    // the line number it had.
    CallByName(GetComponent("TalvoGeneralMTS.Attachment"), "CopyDocument",
               {Variant(int32_t{EDocumentType::Contract}), Variant(header_id), Variant(copy_id),
                Variant(int32_t{0}), Variant(int32_t{0})});
    VoteComplete();
    CloseConnection(connection);
    return copy_id;
  });
}

}  // namespace talvo::contract_mts
