// The export and activity queries of TalvoContract.Contract over the result
// rows of contracts (CONTRACTRESULT), on both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/caught_failure.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_database.h"

namespace talvo::testing {
namespace {

// This is the failure number expected when a contract has nothing to export; it is compared as it
// stands.
constexpr int32_t kNoValidLines = -2147218939;
// These are the RESULTTYPE values that the result rows are written with.
constexpr int32_t kErp = 1;
constexpr int32_t kProcurement = 2;

// Builds the array of column names that the export queries take as their list of fields.
Variant Names(std::initializer_list<const char*> names) {
  VariantList list;
  for (const char* name : names) list.emplace_back(name);
  return Variant(SafeArray::FromList(std::move(list)));
}

class ExportQueriesTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The component is created only when the base fixture has not skipped the test.
    if (IsSkipped()) return;
    query_ = GetComponent("TalvoContract.Contract");
  }

  // Inserts a header with the given status and buyer and returns its id. It reads the largest id
  // back, which relies on each new header getting a larger id.
  int32_t Header(int32_t status, const std::string& buyer = "anna") {
    Execute("INSERT INTO CONTRACTHEADER (TITLE, HEADERSTATUS, BUYERID) VALUES ('T', " +
            std::to_string(status) + ", " + db::SqlString(buyer) + ")");
    return QueryValue("SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER").ToLong();
  }
  void Line(int32_t header, int32_t line, int32_t status, const std::string& part = "NULL") {
    // `part` is spliced into the SQL as it stands, so callers pass a quoted literal such as
    // "'P-3'" or the default NULL.
    Execute(
        "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, LINESTATUS, PRODPARTNO, "
        "UNIT) VALUES (" +
        std::to_string(header) + "," + std::to_string(line) + "," + std::to_string(status) + "," +
        part + ",'EA')");
  }
  // One result row; `called` and `invoiced` amounts NULL when negative.
  void Result(int32_t header, int32_t line, const std::string& plant, int32_t type,
              const std::string& document, double called = -1, double invoiced = -1) {
    auto amount = [](double value) {
      return value < 0 ? std::string("NULL") : db::SqlDouble(value);
    };
    Execute(
        "INSERT INTO CONTRACTRESULT (CONTRACTHEADERID, CONTRACTLINEID, PLANTCODE, RESULTTYPE, "
        "RESULTDOCNO, RESULTLINENO, CALLEDAMOUNT, INVOICEDAMOUNT) VALUES (" +
        std::to_string(header) + "," + std::to_string(line) + "," + db::SqlString(plant) + "," +
        std::to_string(type) + "," + (document.empty() ? "NULL" : db::SqlString(document)) + "," +
        std::to_string(line * 10) + "," + amount(called) + "," + amount(invoiced) + ")");
  }
  Variant Call(const char* method, VariantList args) {
    return CallByName(query_, method, std::move(args));
  }

  ObjectPtr query_;
};

TEST_F(ExportQueriesTest, ValidLinesForExportAreTheLinesNotTerminated) {
  const int32_t header = Header(25);
  Line(header, 3, 30, "'P-3'");
  Line(header, 2, 25, "'P-2'");
  Line(header, 1, 5);
  // Each entry's array holds the requested fields in their given order, so two fields give an
  // upper bound of 1.
  const DictionaryPtr lines =
      Call("GetValidContractLinesForExport", {Variant(header), Names({"PRODPARTNO", "UNIT"})})
          .AsDictionary();
  ASSERT_EQ(lines->Count(), 2);
  // The keys come back in ascending line order even though the lines were written as 3, 2, 1.
  EXPECT_EQ(lines->Keys().At(0).ToLong(), 1) << "in line order";
  EXPECT_EQ(lines->Keys().At(1).ToLong(), 2);
  const SafeArray first = lines->Item(Variant(int32_t{1})).AsArray();
  ASSERT_EQ(first.UBound(), 1);
  EXPECT_TRUE(first.At(0).IsNull()) << "NULL is kept";
  EXPECT_EQ(first.At(1).ToString(), "EA");
  EXPECT_EQ(lines->Item(Variant(int32_t{2})).AsArray().At(0).ToString(), "P-2");

  const int32_t terminated = Header(25);
  Line(terminated, 1, 30);
  // This covers three failing contracts: one whose only line is terminated, a new header with no
  // lines, and an id that has no header at all.
  for (int32_t contract : {terminated, Header(25), 999999}) {
    const Failure failure = CaughtFailure([&] {
      Call("GetValidContractLinesForExport", {Variant(contract), Names({"UNIT"})});
    });
    EXPECT_EQ(failure.number(), kNoValidLines);
    EXPECT_NE(
        failure.description().find("No Valid Contract Lines present to export Contract Header"),
        std::string::npos);
  }
}

TEST_F(ExportQueriesTest, ExportDetailsGroupTheRowsOfEachLineWhateverTheirWritingOrder) {
  const int32_t header = Header(25);
  // Written interleaved: the rows of one line do not lie together.
  Result(header, 2, "HAM", kErp, "D-1");
  Result(header, 1, "HAM", kErp, "D-1");
  Result(header, 2, "MUC", kErp, "");
  Result(header, 1, "MUC", kErp, "D-2");
  // This procurement row is left out when ERP rows are asked for, so each line keeps exactly two
  // plants.
  Result(header, 1, "app", kProcurement, "");
  const Variant fields = Names({"PLANTCODE", "RESULTDOCNO", "RESULTLINENO"});
  const DictionaryPtr all =
      Call("GetExportContractDetails", {Variant(header), Variant(kErp), fields}).AsDictionary();
  ASSERT_EQ(all->Count(), 2);
  for (int32_t line : {1, 2}) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(all->Exists(Variant(line))) << "keys are 32-bit line numbers";
    const SafeArray table = all->Item(Variant(line)).AsArray();
    // The first index runs over the fields and the second over the rows, so 3 fields and 2 plants
    // give upper bounds of 2 and 1.
    ASSERT_EQ(table.Dimensions(), 2);
    EXPECT_EQ(table.UBound(1), 2);  // one per field
    EXPECT_EQ(table.UBound(2), 1);  // one per plant
    // The order of the plants within a line is not fixed, so they are sorted before being
    // compared.
    std::vector<std::string> plants{table.At(0, 0).ToString(), table.At(0, 1).ToString()};
    std::sort(plants.begin(), plants.end());
    EXPECT_EQ(plants, (std::vector<std::string>{"HAM", "MUC"}));
  }
  const SafeArray line2 = all->Item(Variant(int32_t{2})).AsArray();
  for (int32_t j : {0, 1}) {
    if (line2.At(0, j).ToString() == "MUC") {
      EXPECT_EQ(line2.At(1, j).type(), VarType::String) << "NULL comes back as empty text";
      EXPECT_EQ(line2.At(1, j).ToString(), "");
    }
  }

  // One plant, in any case: one row per line.
  const DictionaryPtr munich =
      Call("GetExportContractDetails",
           {Variant(header), Variant(kErp), fields, Variant(int32_t{0}), Variant("muc")})
          .AsDictionary();
  ASSERT_EQ(munich->Count(), 2);
  EXPECT_EQ(munich->Item(Variant(int32_t{1})).AsArray().UBound(2), 0);
  EXPECT_EQ(munich->Item(Variant(int32_t{1})).AsArray().At(1, 0).ToString(), "D-2");

  struct Case {
    int32_t line;
    int32_t type;
    int32_t entries;
  };
  for (const Case& c : std::vector<Case>{
           {1, kErp, 1}, {-1, kErp, 0}, {7, kErp, 0}, {0, kProcurement, 1}, {0, 3, 0}}) {
    SCOPED_TRACE(std::to_string(c.line) + "/" + std::to_string(c.type));
    EXPECT_EQ(Call("GetExportContractDetails",
                   {Variant(header), Variant(c.type), fields, Variant(c.line)})
                  .AsDictionary()
                  ->Count(),
              c.entries);
  }
  // A contract with no result rows gives an empty dictionary. This differs from
  // GetActiveContractsWithPlants, which gives no dictionary at all.
  EXPECT_EQ(Call("GetExportContractDetails", {Variant(Header(25)), Variant(kErp), fields})
                .AsDictionary()
                ->Count(),
            0);
}

TEST_F(ExportQueriesTest, PlantsAreReadFromOneLineAndSummedOverTheErpRows) {
  const int32_t header = Header(25);
  Result(header, 1, "HAM", kErp, "D-1", 100, 40);
  Result(header, 2, "HAM", kErp, "D-1", 10, -1);
  Result(header, 1, "MUC", kErp, "D-2", 5, 5);
  Result(header, 2, "BER", kErp, "D-3", 1000, 1000);  // line 2 only: not among the plants
  Result(header, 1, "app1", kProcurement, "", 7, 7);
  Result(header, 1, "HAM", kProcurement, "", 9, 9);

  const DictionaryPtr plants =
      Call("GetAllContractPlantsDetails", {Variant(header), Names({"RESULTDOCNO"}), Variant(kErp)})
          .AsDictionary();
  ASSERT_EQ(plants->Count(), 2);
  EXPECT_EQ(plants->Item(Variant("HAM")).AsArray().At(0).ToString(), "D-1");
  EXPECT_EQ(plants->Item(Variant("MUC")).AsArray().At(0).ToString(), "D-2");
  EXPECT_EQ(Call("GetAllContractPlantsDetails",
                 {Variant(Header(25)), Names({"RESULTDOCNO"}), Variant(kErp)})
                .AsDictionary()
                ->Count(),
            0);

  // The figures are summed per plant over ERP rows of every line. HAM is called 100 + 10 = 110 and
  // invoiced 40 + NULL = 40, and BER does not appear.
  const DictionaryPtr erp =
      Call("GetSumOfActivityDetailsbyPlant", {Variant(header), Variant(kErp)}).AsDictionary();
  ASSERT_EQ(erp->Count(), 2);
  const SafeArray hamburg = erp->Item(Variant("HAM")).AsArray();
  EXPECT_DOUBLE_EQ(hamburg.At(0).ToDouble(), 110);
  EXPECT_DOUBLE_EQ(hamburg.At(1).ToDouble(), 40) << "a NULL figure adds nothing";

  // The procurement rows choose the plants; the sums stay those of the
  // ERP rows, and a plant without any is answered with two NULLs.
  const DictionaryPtr procurement =
      Call("GetSumOfActivityDetailsbyPlant", {Variant(header), Variant(kProcurement)})
          .AsDictionary();
  ASSERT_EQ(procurement->Count(), 2);
  EXPECT_DOUBLE_EQ(procurement->Item(Variant("HAM")).AsArray().At(0).ToDouble(), 110);
  const SafeArray app = procurement->Item(Variant("app1")).AsArray();
  EXPECT_TRUE(app.At(0).IsNull());
  EXPECT_TRUE(app.At(1).IsNull());
}

// Writes a site configuration with a user directory into a scratch folder and points the
// application configuration at it, so that buyer ids can be looked up there.
class ActiveContractsWithPlantsTest : public ExportQueriesTest {
 protected:
  void SetUp() override {
    ExportQueriesTest::SetUp();
    if (IsSkipped()) return;
    site_.Write("siteConfiguration.xml", R"(<siteConfiguration>
  <section name="MEMBERSHIP">
    <value key="MemScriptUser">cn=script</value>
    <value key="MemScriptCode">s3cret</value>
  </section>
  <directory>
    <user id="anna" employeeNumber="00123"/>
    <user id="ben" employeeNumber="E-17"/>
    <user id="cleo" employeeNumber=""/>
  </directory>
</siteConfiguration>)");
    database().WriteConfiguration("<application key=\"Norde\"><site id=\"1\" configDir=\"" +
                                  site_.path().string() + "\"/></application>");
  }
  ScratchFolder site_;
};

TEST_F(ActiveContractsWithPlantsTest, NoActiveContractWithErpRowsGivesNoDictionary) {
  // The first header has status 20, not the active 25. The second is active but has only a
  // procurement row.
  Result(Header(20), 1, "HAM", kErp, "D-1");       // approved, not active
  Result(Header(25), 1, "HAM", kProcurement, "");  // active, no ERP row
  const Variant none = Call("GetActiveContractsWithPlants", {});
  // Callers must test for a null object here, because an empty dictionary is not what comes back.
  EXPECT_TRUE(none.IsObject() && none.AsObject() == nullptr) << "no dictionary, not an empty one";
}

TEST_F(ActiveContractsWithPlantsTest, ContractsAreListedPerPlantWithTheBuyersEmployeeNumber) {
  const int32_t first = Header(25, "anna"), second = Header(25, "ben"), third = Header(25, "cleo");
  Result(first, 1, "a1", kErp, "D-1");
  Result(second, 1, "A1", kErp, "D-2");
  Result(first, 1, "B2", kErp, "D-3");
  Result(first, 2, "B2", kErp, "D-3");
  Result(third, 1, "C3", kErp, "D-4");
  const DictionaryPtr plants = Call("GetActiveContractsWithPlants", {}).AsDictionary();
  // a1 and A1 are merged without regard to case; B2 and C3 make up the other two plants.
  ASSERT_EQ(plants->Count(), 3) << "a1 and A1 are one plant";
  const std::string a_key = plants->Keys().At(0).ToString();
  EXPECT_TRUE(a_key == "a1" || a_key == "A1") << a_key;
  const SafeArray a = plants->Item(Variant(a_key)).AsArray();
  ASSERT_EQ(a.UBound(2), 1);
  // The key is the code as written in the group's last row.
  EXPECT_EQ(a_key, a.At(0, 1).ToLong() == first ? "a1" : "A1");
  // Rows are matched to contracts through column 0 rather than by position, because the order of
  // the rows is not fixed.
  for (int32_t j : {0, 1}) {
    const bool is_first = a.At(0, j).ToLong() == first;
    EXPECT_EQ(a.At(1, j).ToLong(), is_first ? 123 : 0) << "00123 -> 123; E-17 -> 0";
    EXPECT_EQ(a.At(2, j).ToString(), is_first ? "D-1" : "D-2");
  }
  const SafeArray b = plants->Item(Variant("B2")).AsArray();
  EXPECT_EQ(b.UBound(2), 1) << "once per row of the plant";
  // The third buyer's employee number is empty and is expected to come back as 0.
  EXPECT_EQ(plants->Item(Variant("C3")).AsArray().At(1, 0).ToLong(), 0) << "an empty number";

  // A buyer who is missing from the directory makes the whole call fail instead of just being left
  // out.
  Result(Header(25, "nobody"), 1, "D4", kErp, "D-5");
  EXPECT_EQ(CaughtFailure([&] { Call("GetActiveContractsWithPlants", {}); }).number(),
            err::kObjectRequired);
}

}  // namespace
}  // namespace talvo::testing
