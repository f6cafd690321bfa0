// Importing ERP activity (TalvoContractMTS.ContractLine
// ImportActivityDetailsFromERP) after a contract was exported to two plants
// through the built-in ERP: the ERP's figures replace the plant's result
// rows, line totals become the sums over every plant's ERP rows, header
// amounts the sums over the imported lines, and the limits warn the buyer.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/erp_export_fixture.h"
#include "tests/support/line_values_fixture.h"

namespace talvo::testing {
namespace {

class ContractLineImportTest : public ErpExportTest {
 protected:
  void SetUp() override {
    ErpExportTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    lines_ = GetComponent("TalvoContractMTS.ContractLine");
    for (int32_t type : {kQuantityExceeds, kAmountExceeds}) {
      Execute(
          "INSERT INTO ALERTSSUBSCRIPTION (USERID, ALERTTYPE, WEBALERT, MAILALERT) VALUES "
          "('buyer', " +
          std::to_string(type) + ", 1, 0)");
    }
  }

  // Exports the contract to the plant and keeps the ERP's document number.
  void ExportTo(int32_t header, const char* plant) {
    const Exported exported = Export(Input(header, plant));
    ASSERT_TRUE(exported.HasResult()) << plant;
    documents_[plant] = exported.Lines()->Item(Variant(int32_t{1})).AsArray().At(0).ToString();
  }
  // An Active contract with lines 1 and 2 exported to Hamburg and Munich;
  // `line_columns` / `line_values` complete line 1.
  int32_t ExportedContract(const std::string& line_columns = "",
                           const std::string& line_values = "") {
    const int32_t header = Contract();
    Line(header, 1, "P-1", 25, line_columns, line_values);
    Line(header, 2, "P-2");
    for (const char* plant : {"HAM", "MUC"}) ExportTo(header, plant);
    return header;
  }
  // The ERP's figures of a line's item (items 10, 20 in line order).
  void AtErp(const char* plant, int32_t line, double called_quantity, double called_amount,
             double invoiced_quantity, double invoiced_amount) {
    CallByName(exchange_, "RecordActivity",
               {Variant(documents_[plant]), Variant(line * 10), Variant(called_quantity),
                Variant(called_amount), Variant(invoiced_quantity), Variant(invoiced_amount)});
  }
  struct Imported {
    Variant table;
    Variant errors;
  };
  Imported Import(int32_t header, const std::string& plant) {
    VariantList args{Variant(header), Variant(plant), Variant()};
    Imported imported;
    imported.table = lines_->Invoke("ImportActivityDetailsFromERP", args);
    imported.errors = args[2];
    return imported;
  }
  double LineFigure(int32_t header, int32_t line, const std::string& column) {
    return QueryValue("SELECT " + column + " FROM CONTRACTLINE WHERE CONTRACTHEADERID = " +
                      std::to_string(header) + " AND CONTRACTLINEID = " + std::to_string(line))
        .ToDouble();
  }
  double HeaderFigure(int32_t header, const std::string& column) {
    return QueryValue("SELECT " + column +
                      " FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " + std::to_string(header))
        .ToDouble();
  }
  std::vector<std::pair<int32_t, std::string>> Alerts() {
    std::vector<std::pair<int32_t, std::string>> alerts;
    db::ConnectionPtr connection = database().Connect();
    db::RecordsetPtr rows = connection->Open(
        "SELECT ALERTTYPE, DOCUMENTLINEID FROM ALERT WHERE RECEIVERID = 'buyer' ORDER BY "
        "ALERTERID");
    for (; !rows->IsEOF(); rows->MoveNext()) {
      const Variant line = rows->Field("DOCUMENTLINEID");
      alerts.emplace_back(rows->Field("ALERTTYPE").ToLong(), line.IsNull() ? "" : line.ToString());
    }
    Execute("DELETE FROM ALERT");
    return alerts;
  }
  std::string Figures(int32_t header) {
    std::string text;
    db::ConnectionPtr connection = database().Connect();
    for (const std::string& sql :
         {"SELECT CALLEDAMOUNT, INVOICEDAMOUNT FROM CONTRACTHEADER",
          "SELECT CALLEDQUANTITY, CALLEDAMOUNT, INVOICEDQUANTITY, INVOICEDAMOUNT FROM CONTRACTLINE",
          "SELECT PLANTCODE, CALLEDQUANTITY, CALLEDAMOUNT, INVOICEDQUANTITY, INVOICEDAMOUNT FROM "
          "CONTRACTRESULT"}) {
      db::RecordsetPtr rows = connection->Open(
          sql + " WHERE CONTRACTHEADERID = " + std::to_string(header) + " ORDER BY 1, 2");
      for (; !rows->IsEOF(); rows->MoveNext()) {
        for (int32_t i = 0; i < rows->FieldCount(); ++i) {
          const Variant value = rows->Field(i);
          text += (value.IsNull() ? std::string("NULL") : value.ToString()) + ";";
        }
      }
    }
    return text;
  }

  ObjectPtr lines_;
  std::map<std::string, std::string> documents_;
};

TEST_F(ContractLineImportTest, ImportsEachPlantAndSumsTheLinesOverAllPlants) {
  const int32_t header = ExportedContract();
  // Procurement postings made before: the import replaces their effect on
  // the totals; their own rows stay.
  CallByName(lines_, "UpdateCalledValues",
             {Variant(header), Variant(int32_t{1}), Variant("shop"), Variant(5.0), Variant(50.0)});
  AtErp("HAM", 1, 40, 400, 10, 100);
  AtErp("HAM", 2, 5, 50, 0, 0);
  AtErp("MUC", 1, 1, 10, 2, 20);

  const Imported hamburg = Import(header, "ham");  // plant codes compare without case
  ASSERT_TRUE(hamburg.table.IsArray());
  const SafeArray& table = hamburg.table.AsArray();
  EXPECT_EQ(table.UBound(1), 1);
  EXPECT_EQ(table.At(0, 2).ToDouble(), 400);
  EXPECT_EQ(table.At(1, 3).ToDouble(), 5);
  EXPECT_EQ(LineFigure(header, 1, "CALLEDQUANTITY"), 40);
  EXPECT_EQ(LineFigure(header, 1, "INVOICEDAMOUNT"), 100);
  EXPECT_EQ(HeaderFigure(header, "CALLEDAMOUNT"), 450);
  EXPECT_EQ(HeaderFigure(header, "INVOICEDAMOUNT"), 100);

  Import(header, "MUC");
  // Line 1 over both plants; line 2 has nothing at Munich.
  EXPECT_EQ(LineFigure(header, 1, "CALLEDQUANTITY"), 41);
  EXPECT_EQ(LineFigure(header, 1, "CALLEDAMOUNT"), 410);
  EXPECT_EQ(LineFigure(header, 1, "INVOICEDQUANTITY"), 12);
  EXPECT_EQ(LineFigure(header, 1, "INVOICEDAMOUNT"), 120);
  EXPECT_EQ(LineFigure(header, 2, "CALLEDAMOUNT"), 50);
  EXPECT_EQ(LineFigure(header, 2, "INVOICEDQUANTITY"), 0);
  EXPECT_EQ(HeaderFigure(header, "CALLEDAMOUNT"), 460);
  EXPECT_EQ(HeaderFigure(header, "INVOICEDAMOUNT"), 120);
  const std::string where = "CONTRACTHEADERID = " + std::to_string(header);
  EXPECT_EQ(QueryValue("SELECT CALLEDAMOUNT FROM CONTRACTRESULT WHERE " + where +
                       " AND CONTRACTLINEID = 1 AND PLANTCODE = 'MUC' AND RESULTTYPE = 1")
                .ToDouble(),
            10);
  EXPECT_EQ(QueryValue("SELECT CALLEDAMOUNT FROM CONTRACTRESULT WHERE " + where +
                       " AND CONTRACTLINEID = 1 AND PLANTCODE = 'shop' AND RESULTTYPE = 2")
                .ToDouble(),
            50);
}

TEST_F(ContractLineImportTest, LimitsAreTestedOnTheNewTotalsWhateverValueControlSays) {
  // Line 1: limits not enforced for orders, quantity 10 and amount 100 at
  // most; the header has no maximum amount.
  const int32_t header = ExportedContract(", VALUECONTROL, MAXQUANTITY, MAXAMOUNT", ", 0, 10, 100");
  AtErp("HAM", 1, 6, 60, 4, 40);  // at both maxima: nothing for the line
  Import(header, "HAM");
  // A header without a maximum warns as soon as anything is booked.
  EXPECT_EQ(Alerts(), (std::vector<std::pair<int32_t, std::string>>{{kAmountExceeds, ""}}));

  AtErp("HAM", 1, 6, 60, 5, 41);
  Execute("UPDATE CONTRACTHEADER SET MAXAMOUNT = 1000");
  Import(header, "HAM");
  EXPECT_EQ(Alerts(), (std::vector<std::pair<int32_t, std::string>>{{kAmountExceeds, "1"},
                                                                    {kQuantityExceeds, "1"}}));

  AtErp("HAM", 2, 0, 900, 0, 0);  // line 2 has no maximum; the header's is passed
  Import(header, "HAM");
  EXPECT_EQ(Alerts(), (std::vector<std::pair<int32_t, std::string>>{
                          {kAmountExceeds, "1"}, {kQuantityExceeds, "1"}, {kAmountExceeds, ""}}));
}

TEST_F(ContractLineImportTest, RefusalsChangeNothing) {
  const int32_t header = Contract();
  Line(header, 1, "P-1");
  ExportTo(header, "HAM");
  AtErp("HAM", 1, 1, 1, 1, 1);
  const std::string before = Figures(header);
  // Never exported to Munich.
  EXPECT_EQ(NumberOf([&] { Import(header, "MUC"); }), kNotExportedToPlant);
  EXPECT_EQ(NumberOf([&] { Import(header + 1, "HAM"); }), kNotExportedToPlant);
  EXPECT_EQ(NumberOf([&] { Import(header, "NOWHERE"); }), kPlantUnknown);
  // A figure the ERP holds that no total can take.
  AtErp("HAM", 1, 1, -5, 1, 1);
  EXPECT_EQ(NumberOf([&] { Import(header, "HAM"); }), 5);
  AtErp("HAM", 1, 1, 1, 1, 1);
  Execute("UPDATE CONTRACTHEADER SET HEADERSTATUS = 20");
  EXPECT_EQ(NumberOf([&] { Import(header, "HAM"); }), kNotActive);
  EXPECT_EQ(Figures(header), before);
  EXPECT_EQ(CountRows("ALERT"), 0);
}

TEST_F(ContractLineImportTest, AnErpThatSendsNoTableChangesNothingAndSaysWhy) {
  const int32_t header = Contract();
  Line(header, 1, "P-1");
  ExportTo(header, "HAM");
  // The result row names an item the ERP does not know.
  Execute("UPDATE CONTRACTRESULT SET RESULTLINENO = '99'");
  const std::string before = Figures(header);
  const Imported imported = Import(header, "HAM");
  EXPECT_TRUE(imported.table.IsEmpty());
  ASSERT_TRUE(imported.errors.IsObject());
  EXPECT_EQ(imported.errors.AsDictionary()->Count(), 1);
  EXPECT_EQ(Figures(header), before);
}

}  // namespace
}  // namespace talvo::testing
