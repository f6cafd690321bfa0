// Contracts from awarded quotations and bids: a draft header from the
// quotation's header values (or an existing contract), then its lines.
#include <string>

#include "contract_mts/header/contract.h"
#include "contract_mts/line/line_values.h"
#include "contract_mts/line/quotation_input.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/enums/enums.h"

namespace talvo::contract_mts {
namespace {

// The CONTRACTHEADER column of each field of the quotation's header row,
// from field 5 on (fields 0 to 4 are set first, with the dates between).
constexpr const char* kTermColumns[] = {
    "DELBEGINDT",        "DELENDDT",         "SHIPTOADDR",
    "SHIPFMADDR",        "CURRENCYCODE",     "PAYMENTTERMCODE",
    "PAYMENTMETHODCODE", "DELIVERYTERMCODE", "DELIVERYMETHODCODE",
    "PACKAGINGTERMCODE", "WARRANTYTERMCODE", "PENALTYTERMCODE",
    "REMARKS",           "DELIVERYSCHEDULE"};
constexpr int32_t kFirstTermField = 5;
constexpr int32_t kLastHeaderField = 18;

// Writes the draft header on `connection`, inside the caller's
// transaction, and returns its identity.  Only row 0 of the quotation's
// header table is read.
int32_t InsertQuotationHeader(int32_t origin, const Variant& header_details,
                              db::Connection& connection) {
  const SafeArray& details = FieldTable(header_details, "HEADERDETAILS", 0, kLastHeaderField);
  if (details.LBound(2) > 0 || details.UBound(2) < 0) {
    Raise(err::kInvalidProcedureCall, "HEADERDETAILS must hold the quotation's header in row 0");
  }
  auto field = [&](int32_t index) { return BlankToNull(details.At(index, 0)); };
  const Variant today(Clock::Today());
  db::RecordsetPtr header = connection.Open("SELECT * FROM CONTRACTHEADER WHERE 0=1",
                                            db::CursorType::Static, db::LockType::Optimistic);
  header->AddNew();
  header->SetField("ORIGIN", Variant(origin));
  header->SetField("HEADERSTATUS", Variant(int32_t{EContractHeaderStatus::UnderDraft}));
  header->SetField("ORIGINDOCNUM", field(0));
  header->SetField("BUSINESSPARTNERID", field(1));
  header->SetField("BUYERID", field(2));
  header->SetField("CATEGORYID", field(3));
  header->SetField("SUPPLIERID", field(4));
  header->SetField("CREATIONDATE", today);
  header->SetField("EFFECTIVEDATE", today);
  for (int32_t i = kFirstTermField; i <= kLastHeaderField; ++i) {
    header->SetField(kTermColumns[i - kFirstTermField], field(i));
  }
  header->Update();
  const int32_t header_id = header->Field("CONTRACTHEADERID").ToLong();
  CloseRecordset(header);
  return header_id;
}

}  // namespace

DictionaryPtr Contract::CreateContractFromQuotation(int32_t origin, const DictionaryPtr& input,
                                                    Variant& errors) {
  return Guard("TalvoContractMTS.Contract.CreateContractFromQuotation", Votes::Yes, [&] {
    const Dictionary& in = *input;
    db::ConnectionPtr connection = GetTalvoConnection();
    int32_t header_id = 0;
    if (in.Exists(Variant("CONTRACTID"))) {
      header_id = in.Item("CONTRACTID").ToLong();
    } else if (in.Exists(Variant("HEADERDETAILS"))) {
      header_id = InsertQuotationHeader(origin, in.Item("HEADERDETAILS"), *connection);
      // Header attachments go only under the header just written: without
      // one they would hang on a contract 0 that never exists.
      if (in.Exists(Variant("HEADERATTACHMENTS"))) {
        CallByName(GetComponent("TalvoGeneralMTS.Attachment"), "InsertAttachments",
                   {Variant(int32_t{EDocumentType::Contract}), Variant(header_id),
                    in.Item("HEADERATTACHMENTS")});
      }
    }
    Variant lines;
    if (header_id > 0) {
      // The lines are written on this connection, which alone sees the
      // header written above until the transaction commits.
      VariantList args{Variant(origin), Variant(header_id), Variant(input), errors,
                       ConnectionVariant(connection)};
      lines = GetComponent("TalvoContractMTS.ContractLine")->Invoke("CreateCtrLineFromQtn", args);
      errors = args[3];
    }
    auto result = Dictionary::Create();
    result->Add(Variant(header_id), lines);
    VoteComplete();
    CloseConnection(connection);
    return result;
  });
}

}  // namespace talvo::contract_mts
