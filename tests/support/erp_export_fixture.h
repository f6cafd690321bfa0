// What the ERP export tests share: the master data, plants, contact,
// attribute and label texts an export reads, an Active contract with lines
// written directly (the header workflow is another component's), and the
// export called by name with its error dictionary read back.
#pragma once

#include <string>
#include <vector>

#include "foundation/data_access/sql_literals.h"
#include "tests/support/erp_exchange_fixture.h"

namespace talvo::testing {

// kNoHeader and kNoLine hold the same numbers as kHeaderDoesNotExist and kLineDoesNotExist in the
// contract line fixture, so both suites test for one and the same failure.
constexpr int32_t kAlreadyExported = -2147218938;
constexpr int32_t kNotActive = -2147218965;
constexpr int32_t kNoHeader = -2147218976;
constexpr int32_t kNoLines = -2147218939;
constexpr int32_t kNoLine = -2147218972;
// Written as unsigned hex and cast, like kExchangeFailed, whose number is one lower.
constexpr int32_t kPlantUnknown = static_cast<int32_t>(0x80040341u);

struct Exported {
  Variant result;  // line id -> (document, item, price book, discount book), or Nothing
  Variant errors;
  DictionaryPtr input;
  // True only when the result holds a non-null object; a Nothing result or a non-object value
  // gives false.
  bool HasResult() const { return result.IsObject() && result.AsObject() != nullptr; }
  DictionaryPtr Lines() const { return result.AsDictionary(); }
};

class ErpExportTest : public ErpExchangeTest {
 protected:
  // The master data fits together: partner 7 owns addresses 71 and 70, and Contract ships to 70.
  // The user "buyer", the German display name and both label texts all use language 1031, so an
  // export for that buyer can find its texts.
  void SetUp() override {
    ErpExchangeTest::SetUp();
    if (IsSkipped()) return;
    contract_ = GetComponent("TalvoContractMTS.Contract");
    ObjectPtr master = GetComponent("Talvo.MasterData");
    CallByName(master, "AddBusinessPartner", {Variant(int32_t{7}), Variant("ACME")});
    CallByName(master, "AddAddress",
               {Variant(int32_t{71}), Variant(int32_t{7}), Variant("ACME-HQ")});
    CallByName(master, "AddAddress",
               {Variant(int32_t{70}), Variant(int32_t{7}), Variant("ACME-DOCK")});
    CallByName(master, "AddUser", {Variant("buyer"), Variant("B-17"), Variant(int32_t{1031})});
    // The parameter name is spelled as the components read it; changing its spelling would leave
    // the parameter unset.
    CallByName(master, "SetParameter", {Variant("DELIMETERFORPROJECTSEGMENTATION"), Variant("-")});
    ObjectPtr plants = GetComponent("NordeGeneral.Plant");
    CallByName(plants, "SetPlant", {Variant("HAM"), Variant(int32_t{101}), Variant("Hamburg")});
    CallByName(plants, "SetPlant", {Variant("MUC"), Variant(int32_t{102}), Variant("Munich")});
    CallByName(GetComponent("NordeGeneral.Contact"), "SetContact",
               {Variant(int32_t{7}), Variant("jdoe"), Variant("C-0042"), Variant("Jane Doe")});
    ObjectPtr attributes = GetComponent("NordeTemplate.Attribute");
    CallByName(attributes, "SetAttribute",
               {Variant("COLOUR"), Variant(int32_t{1}), Variant("Colour")});
    CallByName(attributes, "SetDisplayName",
               {Variant("COLOUR"), Variant(int32_t{1031}), Variant("Farbe")});
    ObjectPtr texts = GetComponent("Talvo.I18NText");
    CallByName(texts, "SetText",
               {Variant(int32_t{1031}), Variant("QLBCT0055"), Variant("Zahlungsart")});
    CallByName(texts, "SetText",
               {Variant(int32_t{1031}), Variant("QLBCT0028"), Variant("Bemerkung")});
  }

  // An Active contract of partner 7 and buyer "buyer" (`status` for
  // another), shipped to address 70, with delivery schedules sent.
  int32_t Contract(int32_t status = 25) {
    // Header fields are written directly as literal SQL. The status is the only variable, the
    // creation date lies before the effective date, and both lie before the clock that SetUp
    // fixes.
    Execute(
        "INSERT INTO CONTRACTHEADER (TITLE, HEADERSTATUS, BUSINESSPARTNERID, SUPPLIERID, BUYERID, "
        "CURRENCYCODE, CONTRACTOFFICE, SHIPTOADDR, EFFECTIVEDATE, CREATIONDATE, "
        "PAYMENTMETHODCODE, REMARKS, DELIVERYSCHEDULE) VALUES ('Cables', " +
        std::to_string(status) + ", 7, 'jdoe', 'buyer', 'EUR', 'Berlin', 70, " +
        db::SqlDate(DateTime::FromParts(2026, 12, 1)) + ", " +
        db::SqlDate(DateTime::FromParts(2026, 11, 20)) + ", 'CASH', NULL, 1)");
    // The id comes from the database, so the newest header is taken to be the one just inserted.
    return QueryValue("SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER").ToLong();
  }
  // A line with a part number (NULL: none), status and quantity.
  void Line(int32_t header, int32_t line, const std::string& part, int32_t status = 25,
            const std::string& more_columns = "", const std::string& more_values = "") {
    // Unit "EA", quantity 100 and price 2.5 are the same on every line. more_columns and
    // more_values are appended unchanged, so each must begin with its own comma, such as ",
    // REMARKS" and ", 'x'". The part text "NULL" becomes SQL NULL; any other text is quoted.
    Execute(
        "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINESTATUS, PRODPARTNO, "
        "UNIT, QUANTITY, PRICE" +
        more_columns + ") VALUES (" + std::to_string(header) + "," + std::to_string(line) + "," +
        std::to_string(status) + "," + (part == "NULL" ? part : db::SqlString(part)) +
        ",'EA', 100, 2.5" + more_values + ")");
  }
  void PriceTier(int32_t header, int32_t line, double quantity, double price) {
    Execute(
        "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) "
        "VALUES (" +
        std::to_string(header) + "," + std::to_string(line) + "," + db::SqlDouble(quantity) + "," +
        db::SqlDouble(price) + ")");
    // Each tier also sets INCLPRICEBKP and BREAKUPTYPE to 1 on its line. The line must already
    // exist, or the update matches no row and only the tier row remains.
    Execute("UPDATE CONTRACTLINE SET INCLPRICEBKP = 1, BREAKUPTYPE = 1 WHERE CONTRACTHEADERID = " +
            std::to_string(header) + " AND CONTRACTLINEID = " + std::to_string(line));
  }

  // Only the header, the plant and the order series vary; the title and the order type "NB" are
  // the same for every export.
  DictionaryPtr Input(int32_t header, const std::string& plant, const std::string& series = "45") {
    auto input = Dictionary::Create();
    input->Add(Variant("CONTRACTHEADERID"), Variant(header));
    input->Add(Variant("PLANTCODE"), Variant(plant));
    input->Add(Variant("ORDERSERIES"), Variant(series));
    input->Add(Variant("TITLE"), Variant("Cables for Hamburg"));
    input->Add(Variant("ORDERTYPE"), Variant("NB"));
    return input;
  }
  Exported Export(const DictionaryPtr& input, Variant errors = Variant()) {
    VariantList args{Variant(input), errors};
    Exported exported;
    exported.result = contract_->Invoke("ExportContractToERP", args);
    // The error dictionary is read back from the argument list after Invoke, the same way Process
    // reads args[3].
    exported.errors = args[1];
    exported.input = input;
    return exported;
  }
  // Counts the CONTRACTRESULT rows an export left for the header.
  int32_t ResultRows(int32_t header) {
    return CountRows("CONTRACTRESULT", "CONTRACTHEADERID = " + std::to_string(header));
  }
  // Reads the header's EXPORTED column as a whole number.
  int32_t ExportedFlag(int32_t header) {
    return QueryValue("SELECT EXPORTED FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " +
                      std::to_string(header))
        .ToLong();
  }

  ObjectPtr contract_;
};

}  // namespace talvo::testing
