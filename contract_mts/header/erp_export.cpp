// Handing a contract to the customer's ERP for one plant, and recording the
// lines the ERP took: ExportContractToERP, InsertContractResult and the
// label texts of the request's captions (GetI18NText).
//
// A contract goes to a plant once: the header is held for the transaction
// before the check for earlier result rows, so two exports to one plant
// take turns and the second finds the first one's rows.  Everything that
// can refuse the export is checked before the ERP sees the request; once
// the ERP took lines, recording them cannot fail on the caller's input.
#include "contract_mts/header/contract.h"
#include "contract_mts/header/erp_export_request.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/i18n_text.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {
namespace {

constexpr int32_t kAlreadyExportedForPlant = -2147218938;
constexpr int32_t kStatusDoesNotAllow = -2147218965;
constexpr int32_t kLineDoesNotExist = -2147218972;

// The keys the export adds to the caller's input: present already, they
// would stop the export after the ERP took the contract.
void RequireUnsetByCaller(const Dictionary& input) {
  for (const char* key : {"CONTRACTOFFICE", "RESULTTYPE"}) {
    if (input.Exists(Variant(key))) {
      Raise(err::kKeyAlreadyExists,
            std::string("This key is already associated with an element of this collection: ") +
                key + " is set by the export");
    }
  }
}

// Keys the export adds to the caller's input, removed again unless the
// export completes.
class KeysAddedByTheExport {
 public:
  explicit KeysAddedByTheExport(Dictionary& input) : input_(input) {}
  ~KeysAddedByTheExport() {
    if (kept_) return;
    for (const char* key : keys_) input_.Remove(Variant(key));
  }
  KeysAddedByTheExport(const KeysAddedByTheExport&) = delete;
  KeysAddedByTheExport& operator=(const KeysAddedByTheExport&) = delete;

  void Add(const char* key, const Variant& value) {
    input_.Add(Variant(key), value);
    keys_.push_back(key);
  }
  void Keep() { kept_ = true; }

 private:
  Dictionary& input_;
  std::vector<const char*> keys_;
  bool kept_ = false;
};

// Holds the header for the transaction and checks that it may go to the
// plant: it exists, has no result rows for the plant and is Active.
void CheckExportable(int32_t header_id, const std::string& plant) {
  db::ConnectionPtr connection = GetTalvoConnection();
  const std::string of_header = "CONTRACTHEADERID = " + db::SqlLong(header_id);
  db::LockRowsForUpdate(*connection, "CONTRACTHEADER", of_header);
  db::RecordsetPtr header =
      connection->Open("SELECT HEADERSTATUS FROM CONTRACTHEADER WHERE " + of_header);
  if (header->IsEOF()) Raise(kContractHeaderDoesNotExist, "Contract Header does not exist");
  const Variant status = header->Field(int32_t{0});
  CloseRecordset(header);
  // Plant codes compare without case (the column's collation).
  if (CheckIfExistsInTable("CONTRACTRESULT",
                           SafeArray::FromList({Variant("CONTRACTHEADERID"), Variant("PLANTCODE"),
                                                Variant("RESULTTYPE")}),
                           SafeArray::FromList({Variant(header_id), Variant(plant),
                                                Variant(int32_t{EContractResultType::ERP})}),
                           SafeArray::FromList({Variant(false), Variant(true), Variant(false)}),
                           connection)) {
    Raise(kAlreadyExportedForPlant, "Contract Already exported for the selected Plant");
  }
  if (status.IsNull() || status.ToLong() != EContractHeaderStatus::Active) {
    Raise(kStatusDoesNotAllow, "Contract cannot be exported if the status is not active");
  }
  CloseConnection(connection);
}

// Whether the ERP took the line of answer column i: an item number, and a
// document number of its own (the order series itself means none).
bool Taken(const SafeArray& answer, int32_t i, const std::string& order_series) {
  const Variant& document = answer.At(0, i);
  const Variant& item = answer.At(1, i);
  const bool has_item = !(item.IsBlank() || (item.IsNumeric() && item.ToDouble() == 0));
  return has_item && !document.IsBlank() && document.ToString() != order_series;
}

}  // namespace

DictionaryPtr Contract::ExportContractToERP(const DictionaryPtr& input, Variant& errors) {
  return Guard("TalvoContractMTS.Contract.ExportContractToERP", Votes::Yes, [&]() -> DictionaryPtr {
    Dictionary& in = *input;
    const int32_t header_id = in.Item(Variant("CONTRACTHEADERID")).ToLong();
    const std::string plant = in.Item(Variant("PLANTCODE")).ToString();
    RequireUnsetByCaller(in);
    // The error dictionary is the caller's to read afterwards: given none
    // (Empty, Null, no object), it gets one now, before the ERP sees the
    // contract, so that nothing after the ERP's answer can fail on it.
    if (!errors.IsObject() || !errors.AsObject()) errors = Variant(Dictionary::Create());
    errors.AsDictionary();  // an object that is no dictionary fails here
    ObjectPtr plants = CreateDirect("NordeGeneral.Plant");
    const int32_t exchange_id =
        CallByName(plants, "GetPlantDetails", {Variant(plant)}).AsArray().At(3).ToLong();
    CheckExportable(header_id, plant);

    ObjectPtr queries = GetComponent("TalvoContract.Contract");
    ExportRequest gathered = GatherExportRequest(
        queries, header_id, in, plant, exchange_id,
        [&](const std::string& label, int32_t locale) { return GetI18NText(label, locale); });
    ObjectPtr exchange = GetComponent("NordeExchange.Out");
    VariantList args{Variant(int32_t{EactionType::Publish}),
                     Variant(int32_t{EExchangeDocType::CONTRACT_OUT}), Variant(gathered.request),
                     errors};
    const Variant answer = exchange->Invoke("ProcessRequest", args);
    errors = args[3];
    const Variant table = answer.AsDictionary()->Item(Variant("ERP"));
    // The ERP took nothing: nothing to record, no vote, and the caller's
    // input as it was, ready to be sent again.
    if (table.IsEmpty()) return nullptr;
    // Added only for an export the ERP took, and taken back if recording
    // it fails, for the same reason.
    KeysAddedByTheExport added(in);
    added.Add("CONTRACTOFFICE", gathered.contract_office);

    // The ERP took the contract: from here on nothing may refuse it for the
    // caller's sake.  An exchange that left no error dictionary gets one.
    if (!errors.IsObject()) errors = Variant(Dictionary::Create());
    errors.AsDictionary()->SetItem(Variant("LINES"), Variant(gathered.line_ids));
    gathered.request->RemoveAll();

    const SafeArray& erp = table.AsArray();
    const std::string order_series = in.Item(Variant("ORDERSERIES")).ToString();
    auto results = Dictionary::Create();
    for (int32_t i : gathered.line_ids.Indexes()) {
      if (!Taken(erp, i, order_series)) continue;
      results->Add(
          gathered.line_ids.At(i),
          Variant(SafeArray::FromList({erp.At(0, i), erp.At(1, i), gathered.price_books.At(1, i),
                                       gathered.discount_books.At(1, i)})));
    }
    if (results->Count() > 0) {
      added.Add("RESULTTYPE", Variant(int32_t{EContractResultType::ERP}));
      InsertContractResult(input, results);
      gathered.request->Add(Variant("EXPORTED"), Variant(int32_t{1}));
      UpdateContractHeader(header_id, gathered.request);
    }
    added.Keep();
    VoteComplete();
    return results;
  });
}

void Contract::InsertContractResult(const DictionaryPtr& input, const DictionaryPtr& results) {
  Guard("TalvoContractMTS.Contract.InsertContractResult", Votes::Yes, [&] {
    const Dictionary& in = *input;
    const Variant header_id = in.Item(Variant("CONTRACTHEADERID"));
    const Variant plant = in.Item(Variant("PLANTCODE"));
    const Variant result_type = in.Item(Variant("RESULTTYPE"));
    db::ConnectionPtr connection = GetTalvoConnection();
    // Every row is checked before the first is written: a line of another
    // contract, or one that has its row for the plant and source already,
    // records nothing.
    for (const auto& entry : results->entries()) {
      const SafeArray line_key = SafeArray::FromList({header_id, entry.key});
      if (!CheckIfExistsInTable(
              "CONTRACTLINE",
              SafeArray::FromList({Variant("CONTRACTHEADERID"), Variant("CONTRACTLINEID")}),
              line_key, SafeArray::FromList({Variant(false), Variant(false)}), connection)) {
        Raise(kLineDoesNotExist, "Contract Line " + entry.key.ToString() +
                                     " does not exist in contract " + header_id.ToString());
      }
      if (CheckIfExistsInTable(
              "CONTRACTRESULT",
              SafeArray::FromList({Variant("CONTRACTHEADERID"), Variant("CONTRACTLINEID"),
                                   Variant("PLANTCODE"), Variant("RESULTTYPE")}),
              SafeArray::FromList({header_id, entry.key, plant, result_type}),
              SafeArray::FromList({Variant(false), Variant(false), Variant(true), Variant(false)}),
              connection)) {
        Raise(kAlreadyExportedForPlant, "Contract Already exported for the selected Plant");
      }
    }
    const Variant now(Clock::Now());
    for (const auto& entry : results->entries()) {
      const SafeArray& item = entry.value.AsArray();
      Dictionary row;
      row.Add(Variant("CONTRACTHEADERID"), header_id);
      row.Add(Variant("CONTRACTLINEID"), entry.key);
      row.Add(Variant("PLANTCODE"), plant);
      row.Add(Variant("RESULTTYPE"), result_type);
      row.Add(Variant("ORDERTYPE"), in.Item(Variant("ORDERTYPE")));
      row.Add(Variant("ORDERSERIES"), in.Item(Variant("ORDERSERIES")));
      row.Add(Variant("CONTRACTOFFICE"), in.Item(Variant("CONTRACTOFFICE")));
      row.Add(Variant("TIMESTAMP"), now);
      row.Add(Variant("RESULTDOCNO"), item.At(0));
      row.Add(Variant("RESULTLINENO"), item.At(1));
      if (!item.At(2).IsEmpty()) row.Add(Variant("PRICEBOOKCODE"), item.At(2));
      if (!item.At(3).IsEmpty()) row.Add(Variant("DISCOUNTBOOKCODE"), item.At(3));
      InsertTable("CONTRACTRESULT", row, connection);
    }
    VoteComplete();
    CloseConnection(connection);
  });
}

std::string Contract::GetI18NText(const std::string& label_code, int32_t locale) {
  return Guard("TalvoContractMTS.Contract.GetI18NText",
               [&] { return framework::LabelText(label_code, locale); });
}

}  // namespace talvo::contract_mts
