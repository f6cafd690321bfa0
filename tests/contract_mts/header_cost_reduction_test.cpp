// The cost-reduction report of approved contracts on both engines: lines
// grouped per quotation, the figures' text, the lines left out, and when
// no report is made.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/header_workflow_fixture.h"

namespace talvo::testing {
namespace {

class CostReductionTest : public HeaderWorkflowTest {
 protected:
  // Line `line` of the header born of quotation `quotation` (SQL text),
  // with its quantity, price and landed cost (SQL text).
  void QuotationLine(int32_t header, int32_t line, int32_t origin, const std::string& quotation,
                     int32_t quotation_line, const std::string& figures) {
    Execute("UPDATE CONTRACTLINE SET ORIGIN = " + std::to_string(origin) + ", ORIGINDOCNO = " +
            quotation + ", ORIGINDOCLINENO = " + std::to_string(quotation_line) + ", " + figures +
            " WHERE CONTRACTHEADERID = " + std::to_string(header) +
            " AND CONTRACTLINEID = " + std::to_string(line));
  }
  // QUOTATIONNO -> (CATEGORYID, LINEDATA) of the recorded reports; `order`
  // receives the quotation numbers in the order they were recorded.
  std::map<int32_t, std::pair<int32_t, std::string>> Reports(
      std::vector<int32_t>* order = nullptr) {
    std::map<int32_t, std::pair<int32_t, std::string>> reports;
    const Variant rows = CallByName(GetComponent("NordeResponse.ResponseProcessor"),
                                    "GetCostReductionReports", {Variant(int32_t{2026})});
    if (!rows.IsArray()) return reports;
    for (const Variant& row : rows.AsArray().elements()) {
      const DictionaryPtr report = row.AsDictionary();
      EXPECT_EQ(report->Item(Variant("CURRENCYCODE")).ToString(), "EUR");
      if (order) order->push_back(report->Item(Variant("QUOTATIONNO")).ToLong());
      reports[report->Item(Variant("QUOTATIONNO")).ToLong()] = {
          report->Item(Variant("CATEGORYID")).ToLong(),
          report->Item(Variant("LINEDATA")).ToString()};
    }
    return reports;
  }
};

TEST_F(CostReductionTest, ApprovedQuotationContractsAreReportedPerQuotation) {
  InstallNordeWithChain({"anna"});
  const int32_t first = Header(kDraft, 4, 2), second = Header(kDraft, 2, 2);
  QuotationLine(first, 1, 2, "'17'", 1, "QUANTITY = 10, PRICE = 2.5, LANDEDCOST = 2.75");
  // A manual line, and a line whose quotation number is no number: left out.
  QuotationLine(first, 2, 1, "'17'", 9, "QUANTITY = 1, PRICE = 1, LANDEDCOST = 1");
  QuotationLine(first, 3, 2, "'Q-9'", 1, "QUANTITY = 1, PRICE = 1, LANDEDCOST = 1");
  // A bid's line on a quotation contract is reported.
  QuotationLine(first, 4, 3, "' 18 '", 5, "QUANTITY = 7, PRICE = 0.5, LANDEDCOST = NULL");
  QuotationLine(second, 1, 2, "'17'", 2, "QUANTITY = 4, PRICE = 100, LANDEDCOST = 100");
  QuotationLine(second, 2, 2, "'19'", 1,
                "QUANTITY = 1234567.891234567, PRICE = 3.10, LANDEDCOST = 0.1");
  Submit(first);
  Submit(second);
  // A contract whose category went meanwhile reports category 0.
  SetHeader(second, "CATEGORYID = NULL");
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(Decide("ApproveContract", Ids({second, first}), "anna").processed,
            (std::vector<int32_t>{second, first}));
  // Category and currency from the header met first; a NULL category is 0.
  // Quotations in the order of their last line's arrival: 17 has one more
  // line after 18's.
  std::vector<int32_t> order;
  EXPECT_EQ(Reports(&order), (std::map<int32_t, std::pair<int32_t, std::string>>{
                                 {17, {12, "1|10|2.5|2.75#NRD#2|4|100|100"}},
                                 {18, {12, "5|7|0.5|0"}},
                                 {19, {0, "1|1234567.89123457|3.1|0.1"}}}));
  EXPECT_EQ(order, (std::vector<int32_t>{18, 17, 19}));
  // The line left out is logged, not failed.
  std::ifstream log(std::filesystem::path(database().configuration_path()).parent_path() /
                    "talvo.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("Line 3 of contract " + std::to_string(first) +
                            " is left out of the cost-reduction report: its quotation number "
                            "'Q-9' is not a whole number"),
            std::string::npos);
}

TEST_F(CostReductionTest, NothingIsReportedOutsideAPeriodOrForManualContracts) {
  InstallNordeWithChain({"anna"});
  const int32_t manual = Header(kDraft, 1, 1);
  QuotationLine(manual, 1, 2, "'17'", 1, "QUANTITY = 1, PRICE = 1, LANDEDCOST = 1");
  Submit(manual);
  EXPECT_EQ(Decide("ApproveContract", Ids({manual}), "anna").processed,
            std::vector<int32_t>{manual});
  ExpectMoved(manual, kApproved);
  EXPECT_TRUE(Reports().empty());

  // No approver: approved on submission and reported at once.
  Execute("DELETE FROM NORDEAPPROVER");
  const int32_t direct = Header(kDraft, 1, 2);
  QuotationLine(direct, 1, 2, "'21'", 3, "QUANTITY = 2, PRICE = 5, LANDEDCOST = 6");
  Submit(direct);
  ExpectMoved(direct, kApproved);
  EXPECT_EQ(Reports(), (std::map<int32_t, std::pair<int32_t, std::string>>{{21, {12, "3|2|5|6"}}}));

  // Outside every period nothing is reported.
  Execute("DELETE FROM NORDEPERIOD");
  const int32_t later = Header(kDraft, 1, 2);
  QuotationLine(later, 1, 2, "'22'", 1, "QUANTITY = 2, PRICE = 5, LANDEDCOST = 6");
  Submit(later);
  ExpectMoved(later, kApproved);
  EXPECT_EQ(Reports().size(), 1u);
}

}  // namespace
}  // namespace talvo::testing
