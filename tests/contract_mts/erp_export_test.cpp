// Exporting contracts to the ERP (TalvoContractMTS.Contract
// ExportContractToERP, InsertContractResult, GetI18NText) on both roads of
// the exchange: the built-in ERP in the database and an ERP endpoint on
// loopback.  What the ERP took is recorded once per line and plant; what it
// refused, or an export that fails, leaves nothing behind.
#include <algorithm>
#include <thread>

#include "foundation/components/object_context.h"
#include "foundation/data_access/connection.h"
#include "tests/support/caught_failure.h"
#include "tests/support/erp_export_fixture.h"

namespace talvo::testing {
namespace {

using Json = nlohmann::json;

// Wraps the given strings, in order, as one SafeArray in a Variant; GetExportContractDetails below
// takes its column names this way.
Variant Names(std::initializer_list<const char*> names) {
  VariantList list;
  for (const char* name : names) list.emplace_back(name);
  return Variant(SafeArray::FromList(std::move(list)));
}

// Builds on ErpExportTest with a contract whose three lines cover the cases the export treats
// differently, and a reader for what the built-in ERP stored.
class ContractExportTest : public ErpExportTest {
 protected:
  // Line 1: a project part number, price tiers, user data and two
  // schedules; line 2: a draft line with a minimum quantity and discount
  // tiers; line 3: terminated, never sent.
  int32_t FullContract() {
    const int32_t header = Contract();
    Line(header, 1, "PRJ1-12-A");
    // The tiers go in with the larger quantity first; the request checked further down lists them
    // by ascending quantity, so the export orders them itself.
    PriceTier(header, 1, 5000, 2.2);
    PriceTier(header, 1, 1000, 2.4);
    // TEXTVALUE starts with a space and is joined straight onto VALUE, which gives "red (RAL
    // 3000)" in the sent user data.
    Execute(
        "INSERT INTO CONTRACTUSERDATA (CONTRACTHEADERID, CONTRACTLINEID, ATTRIBUTECODE, "
        "VALUE, TEXTVALUE) VALUES (" +
        std::to_string(header) + ", 1, 'COLOUR', 'red', ' (RAL 3000)')");
    // The later date is inserted first; the sent schedules come out in date order, January before
    // February.
    for (DateTime date : {DateTime::FromParts(2027, 2, 10), DateTime::FromParts(2027, 1, 15)}) {
      Execute(
          "INSERT INTO CONTRACTDELSCHEDULE (CONTRACTHEADERID, CONTRACTLINEID, DELIVERYDATE, "
          "QUANTITY) VALUES (" +
          std::to_string(header) + ", 1, " + db::SqlDate(date) + ", 50)");
    }
    // The last two arguments append the MINQUANTITY and INCLDISCBKP columns and their values to
    // the line's insert; the request later carries minQuantity 10 and a discount book for this
    // line.
    Line(header, 2, "P-2", 5, ", MINQUANTITY, INCLDISCBKP", ", 10, 1");
    Execute(
        "INSERT INTO CONTRACTDISCOUNT (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, DISCPERC, "
        "DISCAMOUNT) VALUES (" +
        std::to_string(header) + ", 2, 500, 5, 0)");
    // Status 30 marks the line terminated; it is neither sent nor given a result row.
    Line(header, 3, "P-3", 30);
    return header;
  }
  // Only the built-in ERP stores a request per document number, so this works on the database
  // road; the endpoint road leaves ERPDOCUMENT empty.
  Json SentRequest(const std::string& document) {
    const DictionaryPtr stored =
        CallByName(exchange_, "GetErpDocument", {Variant(document)}).AsDictionary();
    return Json::parse(stored->Item(Variant("REQUEST")).ToString());
  }
};

TEST_F(ContractExportTest, AContractExportedToTwoPlantsIsReadBackPerLineAndPlant) {
  const int32_t header = FullContract();
  const Exported hamburg = Export(Input(header, "HAM"));
  ASSERT_TRUE(hamburg.HasResult());
  const DictionaryPtr lines = hamburg.Lines();
  ASSERT_EQ(lines->Count(), 2) << "the terminated line is not sent";
  // Each line's result array holds document number, item number, price book code and discount book
  // code, in that order.
  const SafeArray first = lines->Item(Variant(int32_t{1})).AsArray();
  const SafeArray second = lines->Item(Variant(int32_t{2})).AsArray();
  const std::string document = first.At(0).ToString();
  // rfind at position 0 tests that the document number starts with the order series "45".
  EXPECT_EQ(document.rfind("45", 0), 0u) << document;
  EXPECT_EQ(first.At(1).ToLong(), 10);
  const std::string h = std::to_string(header);
  // Codes are "P" or "D", then header, line and plant upper-cased; the Munich export below passes
  // "muc" and gets "-MUC".
  EXPECT_EQ(first.At(2).ToString(), "P" + h + "-1-HAM");
  EXPECT_TRUE(first.At(3).IsEmpty()) << "no discount tiers";
  EXPECT_EQ(second.At(0).ToString(), document);
  EXPECT_EQ(second.At(1).ToLong(), 20);
  EXPECT_TRUE(second.At(2).IsEmpty());
  EXPECT_EQ(second.At(3).ToString(), "D" + h + "-2-HAM");

  // The caller's input and error dictionary as the export leaves them.
  EXPECT_EQ(hamburg.input->Item(Variant("CONTRACTOFFICE")).ToString(), "Berlin");
  // On success the export writes CONTRACTOFFICE and RESULTTYPE into the caller's input; a refused
  // export leaves both out (see the refusal test).
  EXPECT_EQ(hamburg.input->Item(Variant("RESULTTYPE")).ToLong(), 1);
  // No error argument was given, yet a dictionary comes back, and its LINES entry lists the sent
  // line ids in order.
  ASSERT_TRUE(hamburg.errors.IsObject()) << "made when the caller gave none";
  const SafeArray sent_lines = hamburg.errors.AsDictionary()->Item(Variant("LINES")).AsArray();
  ASSERT_EQ(sent_lines.Length(), 2);
  EXPECT_EQ(sent_lines.At(0).ToLong(), 1);
  EXPECT_EQ(sent_lines.At(1).ToLong(), 2);
  EXPECT_EQ(ExportedFlag(header), 1);

  // The result rows.
  const std::string of_line2 = "CONTRACTHEADERID = " + h + " AND CONTRACTLINEID = 2";
  EXPECT_EQ(ResultRows(header), 2);
  EXPECT_TRUE(QueryValue("SELECT PRICEBOOKCODE FROM CONTRACTRESULT WHERE " + of_line2).IsNull());
  EXPECT_EQ(QueryValue("SELECT ORDERTYPE FROM CONTRACTRESULT WHERE " + of_line2).ToString(), "NB");
  EXPECT_EQ(QueryValue("SELECT CONTRACTOFFICE FROM CONTRACTRESULT WHERE " + of_line2).ToString(),
            "Berlin");
  EXPECT_EQ(QueryValue("SELECT TIMESTAMP FROM CONTRACTRESULT WHERE " + of_line2).ToDate(),
            Clock::Now());

  // What the ERP received, in the buyer's language (1031).
  const Json sent = SentRequest(document);
  EXPECT_EQ(sent["plant"], 101);
  const Json& head = sent["header"];
  EXPECT_EQ(head["orderSeries"], "45");
  EXPECT_EQ(head["partner"], "ACME");
  EXPECT_EQ(head["title"], "Cables for Hamburg");
  EXPECT_EQ(head["shipTo"], "ACME-DOCK");
  EXPECT_EQ(head["partnerAddress"], "ACME-DOCK") << "the partner's first address";
  EXPECT_EQ(head["buyer"], "B-17");
  EXPECT_EQ(head["contact"], "C-0042");
  EXPECT_EQ(head["contractOffice"], "Berlin");
  EXPECT_EQ(head["orderType"], "NB");
  EXPECT_EQ(head["effectiveDate"], "2026-12-01");
  // A label is sent as "<text in locale 1031> : <value>"; with no value the text ends in ": ".
  EXPECT_EQ(head["paymentMethodText"], "Zahlungsart : CASH");
  EXPECT_EQ(head["deliveryMethodText"], "QLBCT0423 : ") << "an untranslated label shows its code";
  EXPECT_EQ(head["remarksText"], "Bemerkung : ");
  ASSERT_EQ(sent["lines"].size(), 2u);
  const Json& line1 = sent["lines"][0];
  // "PRJ1-12-A" is sent as "12-A": the part up to and including the first hyphen is dropped.
  EXPECT_EQ(line1["partNo"], "12-A") << "after the project segment";
  EXPECT_EQ(line1["orderUnit"], "EA");
  EXPECT_TRUE(line1["minQuantity"].is_null());
  EXPECT_EQ(line1["userData"], Json({"Farbe : red (RAL 3000)"}));
  // Both schedules are listed, ascending by date, with quantities as floating-point numbers.
  EXPECT_EQ(line1["schedules"], Json::parse(R"([{"date":"2027-01-15","quantity":50.0},
                                                {"date":"2027-02-10","quantity":50.0}])"));
  EXPECT_EQ(line1["priceBook"]["tiers"],
            Json::parse(R"([{"quantity":1000.0,"price":2.4},{"quantity":5000.0,"price":2.2}])"));
  EXPECT_TRUE(line1["discountBook"].is_null());
  EXPECT_EQ(sent["lines"][1]["minQuantity"], 10.0);
  EXPECT_TRUE(sent["lines"][1]["schedules"].is_null()) << "the line has none";
  EXPECT_EQ(sent["lines"][1]["discountBook"]["code"], "D" + h + "-2-HAM");

  // Munich gets a document of its own and codes of its own.
  const Exported munich = Export(Input(header, "muc"));
  ASSERT_TRUE(munich.HasResult());
  const std::string munich_document =
      munich.Lines()->Item(Variant(int32_t{1})).AsArray().At(0).ToString();
  EXPECT_NE(munich_document, document);
  EXPECT_EQ(munich.Lines()->Item(Variant(int32_t{1})).AsArray().At(2).ToString(),
            "P" + h + "-1-MUC");

  // Reads back stored results per line as a two-dimensional array, with the named columns along
  // the first dimension and one entry per plant along the second.
  const DictionaryPtr details =
      CallByName(GetComponent("TalvoContract.Contract"), "GetExportContractDetails",
                 {Variant(header), Variant(int32_t{1}),
                  Names({"PLANTCODE", "RESULTDOCNO", "RESULTLINENO", "DISCOUNTBOOKCODE"})})
          .AsDictionary();
  ASSERT_EQ(details->Count(), 2);
  for (int32_t line : {1, 2}) {
    const SafeArray rows = details->Item(Variant(line)).AsArray();
    // UBound(2) of 1 means indices 0 and 1, so two plants, Hamburg and Munich.
    ASSERT_EQ(rows.UBound(2), 1) << "one row per plant";
    for (int32_t j : {0, 1}) {
      // The plant order in the rows is not fixed, so each row is matched by its plant code.
      const bool hamburg_row = rows.At(0, j).ToString() == "HAM";
      EXPECT_EQ(rows.At(1, j).ToString(), hamburg_row ? document : munich_document);
      EXPECT_EQ(rows.At(2, j).ToString(), line == 1 ? "10" : "20");
      EXPECT_EQ(rows.At(3, j).ToString(),
                line == 1 ? "" : "D" + h + "-2-" + (hamburg_row ? "HAM" : "MUC"));
    }
  }

  // Hamburg again, in other letters: refused before the ERP sees it.
  const Failure again = CaughtFailure([&] { Export(Input(header, "ham")); });
  EXPECT_EQ(again.number(), kAlreadyExported);
  EXPECT_NE(again.description().find("Contract Already exported for the selected Plant"),
            std::string::npos);
  // The refusal added no document and no result rows: still two documents (one per plant) and four
  // rows (two lines times two plants).
  EXPECT_EQ(CountRows("ERPDOCUMENT"), 2);
  EXPECT_EQ(ResultRows(header), 4);
}

TEST_F(ContractExportTest, RefusedBeforeTheErpSeesAnything) {
  const int32_t active = FullContract();
  // Status 20 is the case the list below calls not Active; that header gets one exportable line.
  const int32_t approved = Contract(20);
  Line(approved, 1, "P-1");
  const int32_t terminated = Contract();
  Line(terminated, 1, "P-1", 30);
  auto holding_office = Input(active, "HAM");
  // The export adds CONTRACTOFFICE to the input itself, so an input that already holds the key
  // fails with kKeyAlreadyExists.
  holding_office->Add(Variant("CONTRACTOFFICE"), Variant("Paris"));
  struct Case {
    const char* what;
    DictionaryPtr input;
    int32_t number;
  };
  const std::vector<Case> cases{
      {"an unknown plant", Input(active, "BER"), kPlantUnknown},
      {"an unknown contract", Input(999999, "HAM"), kNoHeader},
      {"a contract that is not Active", Input(approved, "HAM"), kNotActive},
      {"a contract without a line to export", Input(terminated, "HAM"), kNoLines},
      {"an input that sets the office", holding_office, err::kKeyAlreadyExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CaughtFailure([&] { Export(c.input); }).number(), c.number);
  }
  // The sum covers every header, so none of the refused cases marked any contract exported.
  EXPECT_EQ(CountRows("ERPDOCUMENT"), 0);
  EXPECT_EQ(CountRows("CONTRACTRESULT"), 0);
  EXPECT_EQ(QueryValue("SELECT SUM(EXPORTED) FROM CONTRACTHEADER").ToLong(), 0);
}

TEST_F(ContractExportTest, WhatTheErpRefusesIsNotRecorded) {
  const int32_t header = Contract();
  Line(header, 1, "NULL");
  Line(header, 2, "P-2");

  // No order series: the ERP refuses the document; no result, no vote.
  auto errors = Dictionary::Create();
  // The third argument sets the order series to a blank; the caller's own error dictionary is
  // passed in.
  const Exported refused = Export(Input(header, "HAM", " "), Variant(errors));
  EXPECT_FALSE(refused.HasResult());
  // The ERP's reason for refusing the whole document is filed under HEADER in the caller's
  // dictionary.
  EXPECT_EQ(errors->Item(Variant("HEADER")).ToString(), "The order series is missing")
      << "the caller's dictionary is filled";
  // The input is as it was: the same dictionary can be sent again.
  EXPECT_FALSE(refused.input->Exists(Variant("CONTRACTOFFICE")));
  EXPECT_FALSE(refused.input->Exists(Variant("RESULTTYPE")));
  EXPECT_EQ(ResultRows(header), 0);
  EXPECT_EQ(ExportedFlag(header), 0);

  // Sent again with its order series, the same input goes through.  A line
  // without a part number: the other one is recorded.  No error dictionary
  // ("no object") gets one before the ERP is asked.
  refused.input->SetItem(Variant("ORDERSERIES"), Variant("45"));
  // A null object as error argument is replaced by a fresh dictionary, which partly.errors
  // returns.
  const Exported partly = Export(refused.input, Variant(ObjectPtr()));
  ASSERT_TRUE(partly.HasResult());
  EXPECT_EQ(partly.Lines()->Count(), 1);
  EXPECT_TRUE(partly.Lines()->Exists(Variant(int32_t{2})));
  EXPECT_EQ(partly.errors.AsDictionary()->Item(Variant("LINE 0")).ToString(),
            "The part number is missing");
  EXPECT_EQ(ResultRows(header), 1);
  EXPECT_EQ(ExportedFlag(header), 1);
  // The plant counts as done for the contract: line 1 goes to another one only.
  EXPECT_EQ(CaughtFailure([&] { Export(Input(header, "HAM")); }).number(), kAlreadyExported);
}

TEST_F(ContractExportTest, TwoExportsToOnePlantAtOnceRecordOnce) {
  const int32_t header = Contract();
  Line(header, 1, "P-1");
  // -1 shows a caller that never stored a result.
  std::vector<int32_t> numbers(2, -1);
  std::vector<std::thread> callers;
  for (int caller = 0; caller < 2; ++caller) {
    callers.emplace_back([&, caller] {
      try {
        VariantList args{Variant(Input(header, "HAM")), Variant()};
        GetComponent("TalvoContractMTS.Contract")->Invoke("ExportContractToERP", args);
        numbers[caller] = 0;
      } catch (const Failure& failure) {
        numbers[caller] = failure.number();
      }
      // Each thread closes its pooled connections before it ends.
      db::ClosePooledConnections();
    });
  }
  for (std::thread& caller : callers) caller.join();
  // Sorting removes the dependence on which thread wins; kAlreadyExported is listed before 0, so
  // it is negative.
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<int32_t>{kAlreadyExported, 0}));
  EXPECT_EQ(ResultRows(header), 1);
  // The loser's ERP document is removed again, so only one remains.
  EXPECT_EQ(CountRows("ERPDOCUMENT"), 1) << "the refused export took its document back";
}

TEST_F(ContractExportTest, InsertContractResultChecksEveryRowBeforeWriting) {
  const int32_t header = Contract();
  Line(header, 1, "P-1");
  auto input = Input(header, "HAM");
  // ExportContractToERP normally adds these two keys; calling InsertContractResult directly needs
  // them set by hand.
  input->Add(Variant("RESULTTYPE"), Variant(int32_t{1}));
  input->Add(Variant("CONTRACTOFFICE"), Variant("Berlin"));
  // Same layout as an export result: document, item number 10, no price book code, discount book
  // "D-1".
  auto row = [](const char* document) {
    return Variant(
        SafeArray::FromList({Variant(document), Variant(int32_t{10}), Variant(), Variant("D-1")}));
  };
  auto results = Dictionary::Create();
  results->Add(Variant(int32_t{1}), row("4500001"));
  results->Add(Variant(int32_t{9}), row("4500001"));
  EXPECT_EQ(CaughtFailure([&] {
              CallByName(contract_, "InsertContractResult", {Variant(input), Variant(results)});
            }).number(),
            kNoLine);
  EXPECT_EQ(ResultRows(header), 0) << "line 1 is not written either";

  results->Remove(Variant(int32_t{9}));
  CallByName(contract_, "InsertContractResult", {Variant(input), Variant(results)});
  EXPECT_EQ(ResultRows(header), 1);
  // The empty price book Variant is stored as NULL.
  EXPECT_TRUE(QueryValue("SELECT PRICEBOOKCODE FROM CONTRACTRESULT").IsNull());
  EXPECT_EQ(QueryValue("SELECT DISCOUNTBOOKCODE FROM CONTRACTRESULT").ToString(), "D-1");
  // Inserting the same results again is refused as already exported, and the row count stays at 1.
  EXPECT_EQ(CaughtFailure([&] {
              CallByName(contract_, "InsertContractResult", {Variant(input), Variant(results)});
            }).number(),
            kAlreadyExported);
  EXPECT_EQ(ResultRows(header), 1);
}

TEST_F(ContractExportTest, LabelTextsInTheLocale) {
  struct Case {
    const char* label;
    int32_t locale;
    const char* text;
  };
  // German (1031) has a text for the label; 1033 falls back to the label code; an empty label
  // gives an empty text.
  for (const Case& c : std::vector<Case>{
           {"QLBCT0055", 1031, "Zahlungsart"}, {"QLBCT0055", 1033, "QLBCT0055"}, {"", 1031, ""}}) {
    EXPECT_EQ(
        CallByName(contract_, "GetI18NText", {Variant(c.label), Variant(c.locale)}).ToString(),
        c.text);
  }
}

class ContractExportHttpTest : public ContractExportTest {};

TEST_F(ContractExportHttpTest, TheErpEndpointNumbersTheLinesAndASecondExportIsNotSent) {
  // Starts the loopback ERP endpoint; the test stops if that was skipped or failed fatally.
  UseErpServer();
  if (IsSkipped() || HasFatalFailure()) return;
  const int32_t header = FullContract();
  const Exported exported = Export(Input(header, "HAM"));
  ASSERT_TRUE(exported.HasResult());
  const SafeArray first = exported.Lines()->Item(Variant(int32_t{1})).AsArray();
  // The endpoint chooses its own numbers: document "H450001" and item numbers 1 and 2, not 10 and
  // 20.
  EXPECT_EQ(first.At(0).ToString(), "H450001");
  EXPECT_EQ(first.At(1).ToLong(), 1);
  EXPECT_EQ(exported.Lines()->Item(Variant(int32_t{2})).AsArray().At(1).ToLong(), 2);
  EXPECT_EQ(ResultRows(header), 2);
  EXPECT_EQ(ExportedFlag(header), 1);
  EXPECT_EQ(CountRows("ERPDOCUMENT"), 0) << "the built-in ERP is not used";

  // The server keeps each request it received; one export is one Publish request with all lines.
  const std::vector<Json> requests = server_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["action"], "Publish");
  EXPECT_EQ(requests[0]["header"]["buyer"], "B-17");
  EXPECT_EQ(requests[0]["lines"][0]["partNo"], "12-A");

  EXPECT_EQ(CaughtFailure([&] { Export(Input(header, "HAM")); }).number(), kAlreadyExported);
  // The repeated export is refused locally: the server still holds a single request.
  EXPECT_EQ(server_->Requests().size(), 1u) << "refused before it was sent";
}

TEST_F(ContractExportHttpTest, AnErpThatCannotBeUsedFailsTheExportAndRecordsNothing) {
  const int32_t header = FullContract();
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string settings;
  };
  const std::vector<Case> cases{
      {"malformed JSON", {"--mode", "garbage"}, ""},
      {"a timeout", {"--mode", "slow"}, "<value key=\"Timeout\">1</value>"},
      {"an item number that is no number", {"--mode", "words"}, ""},
      {"a document number of the wrong type", {"--mode", "floats"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case restarts the endpoint with a mode that makes its answer unusable; the slow case
    // also sets a 1-unit timeout in the settings.
    UseErpServer(c.options, c.settings);
    if (IsSkipped() || HasFatalFailure()) return;
    const DictionaryPtr input = Input(header, "HAM");
    const Failure failure = CaughtFailure([&] { Export(input); });
    // Whatever goes wrong, the caller gets kExchangeFailed from NordeExchange.Out, with the
    // calling method named in the description.
    EXPECT_EQ(failure.number(), kExchangeFailed);
    EXPECT_EQ(failure.source(), "NordeExchange.Out");
    EXPECT_NE(failure.description().find("TalvoContractMTS.Contract.ExportContractToERP"),
              std::string::npos);
    EXPECT_EQ(ResultRows(header), 0);
    EXPECT_EQ(ExportedFlag(header), 0);
    // A failed exchange leaves the input without CONTRACTOFFICE, so the same dictionary can be
    // sent again.
    EXPECT_FALSE(input->Exists(Variant("CONTRACTOFFICE"))) << "ready to be sent again";
  }
  // Once the ERP answers, the same contract goes through.
  UseErpServer();
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_TRUE(Export(Input(header, "HAM")).HasResult());
  EXPECT_EQ(ResultRows(header), 2);
}

}  // namespace
}  // namespace talvo::testing
