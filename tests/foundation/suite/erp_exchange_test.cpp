// NordeExchange.Out on both roads: the built-in ERP in the contract
// database and an ERP endpoint on loopback over HTTP, for the contract
// export (Publish) and the activity fetch (Fetch), with the refusals the
// ERP reports and the failures of an ERP that cannot be used.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/caught_failure.h"
#include "tests/support/erp_exchange_fixture.h"
#include "tests/support/needs.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_certificate.h"

namespace talvo::testing {
namespace {

using Json = nlohmann::json;

Variant List(VariantList values) {
  return Variant(SafeArray::FromList(std::move(values)));
}

// One line of a publish request: part number and unit (blank: refused by
// the ERP), quantity and price.
struct RequestLine {
  RequestLine(std::string part_number, std::string unit_code = "EA", double line_quantity = 100,
              double unit_price = 2.5)
      : part(std::move(part_number)),
        unit(std::move(unit_code)),
        quantity(line_quantity),
        price(unit_price) {}
  std::string part;
  std::string unit;
  double quantity;
  double price;
  Variant price_tiers;  // (quantity, price; tier) or Empty
  Variant price_code;
};

DictionaryPtr PublishRequest(const std::string& series, const std::vector<RequestLine>& lines,
                             int32_t plant = 101) {
  SafeArray header(0, 21);
  header.At(0) = Variant(series);
  header.At(1) = Variant("ACME");
  header.At(2) = Variant("Cables");
  header.At(3) = Variant(DateTime::FromParts(2026, 12, 1));
  header.At(7) = Variant("EUR");
  header.At(11) = Variant("NB");
  header.At(21) = Variant("Remarks : none");
  const int32_t n = static_cast<int32_t>(lines.size());
  SafeArray table(0, 18, 0, n - 1), prices(0, 1, 0, n - 1), discounts(0, 1, 0, n - 1);
  for (int32_t i = 0; i < n; ++i) {
    const RequestLine& line = lines[static_cast<size_t>(i)];
    table.At(0, i) = Variant(line.part);
    table.At(3, i) = Variant(line.quantity);
    table.At(4, i) = Variant(line.unit);
    table.At(5, i) = Variant(line.price);
    table.At(8, i) = Variant(line.unit);
    prices.At(0, i) = line.price_tiers;
    prices.At(1, i) = line.price_code;
  }
  auto request = Dictionary::Create();
  request->Add(Variant("BISID"), Variant(plant));
  request->Add(Variant("HEADERFIELD"), Variant(std::move(header)));
  request->Add(Variant("LINEFIELD"), Variant(std::move(table)));
  request->Add(Variant("PRICEBOOK"), Variant(std::move(prices)));
  request->Add(Variant("DISCOUNT"), Variant(std::move(discounts)));
  return request;
}

DictionaryPtr FetchRequest(const std::string& document, VariantList items, int32_t plant = 101) {
  auto request = Dictionary::Create();
  request->Add(Variant("BISID"), Variant(plant));
  request->Add(Variant("CONTRACT"), Variant(document));
  request->Add(Variant("CONTRACTPONO"), List(std::move(items)));
  request->Add(Variant("BUYERID"), Variant("buyer"));
  return request;
}

Variant Tiers(std::vector<std::pair<double, double>> tiers) {
  SafeArray table(0, 1, 0, static_cast<int32_t>(tiers.size()) - 1);
  for (size_t j = 0; j < tiers.size(); ++j) {
    table.At(0, static_cast<int32_t>(j)) = Variant(tiers[j].first);
    table.At(1, static_cast<int32_t>(j)) = Variant(tiers[j].second);
  }
  return Variant(std::move(table));
}

class ExchangeBuiltInTest : public ErpExchangeTest {
 protected:
  // Publishes and returns the document number of the first line.
  std::string PublishTaken(const std::vector<RequestLine>& lines, int32_t plant = 101) {
    const Exchanged answer = Process(kPublish, PublishRequest("EX", lines, plant));
    EXPECT_TRUE(answer.has_erp);
    return answer.has_erp ? answer.erp.AsArray().At(0, 0).ToString() : std::string();
  }
  void Record(const std::string& document, int32_t item, double cq, double ca, double iq,
              double ia) {
    CallByName(
        exchange_, "RecordActivity",
        {Variant(document), Variant(item), Variant(cq), Variant(ca), Variant(iq), Variant(ia)});
  }
};

TEST_F(ExchangeBuiltInTest, PublishNumbersTheDocumentAndItemsAndKeepsWhatItTook) {
  RequestLine tiered{"P-1"};
  tiered.price_tiers = Tiers({{1000, 2.4}, {5000, 2.2}});
  tiered.price_code = Variant("P12-1-101");
  const Exchanged answer =
      Process(kPublish, PublishRequest("EX", {tiered, RequestLine{""}, RequestLine{"P-3", ""},
                                              RequestLine{"P-4", "KG", 5, 7}}));
  ASSERT_TRUE(answer.has_erp);
  const SafeArray& table = answer.erp.AsArray();
  ASSERT_EQ(table.UBound(1), 1);
  ASSERT_EQ(table.UBound(2), 3);
  const std::string document = table.At(0, 0).ToString();
  EXPECT_EQ(document.rfind("EX", 0), 0u) << document;
  EXPECT_NE(document, "EX");
  // Taken lines are numbered 10, 20 in line order; refused ones get 0 and
  // no document, with the reason under their position.
  EXPECT_EQ(table.At(1, 0).ToLong(), 10);
  EXPECT_EQ(table.At(0, 1).ToString(), "");
  EXPECT_EQ(table.At(1, 1).ToLong(), 0);
  EXPECT_EQ(table.At(1, 2).ToLong(), 0);
  EXPECT_EQ(table.At(0, 3).ToString(), document);
  EXPECT_EQ(table.At(1, 3).ToLong(), 20);
  EXPECT_EQ(answer.Error("LINE 1"), "The part number is missing");
  EXPECT_EQ(answer.Error("LINE 2"), "The unit is missing");
  EXPECT_TRUE(answer.errors.IsObject()) << "an error dictionary is made when none is given";

  const DictionaryPtr stored =
      CallByName(exchange_, "GetErpDocument", {Variant(document)}).AsDictionary();
  EXPECT_EQ(stored->Item(Variant("BISID")).ToLong(), 101);
  EXPECT_EQ(stored->Item(Variant("PARTNERCODE")).ToString(), "ACME");
  const SafeArray& items = stored->Item(Variant("ITEMS")).AsArray();
  ASSERT_EQ(items.Length(), 2);
  const DictionaryPtr first = items.At(0).AsDictionary();
  EXPECT_EQ(first->Item(Variant("PARTNO")).ToString(), "P-1");
  EXPECT_EQ(first->Item(Variant("PRICEBOOKCODE")).ToString(), "P12-1-101");
  EXPECT_EQ(items.At(1).AsDictionary()->Item(Variant("UNIT")).ToString(), "KG");
  const Json request = Json::parse(stored->Item(Variant("REQUEST")).ToString());
  EXPECT_EQ(request["lines"].size(), 4u);
  EXPECT_EQ(request["lines"][0]["priceBook"]["tiers"][1],
            (Json{{"quantity", 5000}, {"price", 2.2}}));

  // Every document gets a number of its own.
  EXPECT_NE(PublishTaken({RequestLine{"P-9"}}), document);
}

TEST_F(ExchangeBuiltInTest, ARefusedDocumentLeavesNothingBehind) {
  auto errors = Dictionary::Create();
  errors->Add(Variant("EARLIER"), Variant("kept"));
  const Exchanged refused =
      Process(kPublish, PublishRequest(" ", {RequestLine{"P-1"}}), Variant(errors));
  EXPECT_FALSE(refused.has_erp);
  EXPECT_EQ(refused.Error("HEADER"), "The order series is missing");
  EXPECT_EQ(refused.Error("EARLIER"), "kept") << "the caller's dictionary is added to";

  const Exchanged none_taken =
      Process(kPublish, PublishRequest("EX", {RequestLine{""}, RequestLine{"P-2", " "}}));
  ASSERT_TRUE(none_taken.has_erp);
  EXPECT_EQ(none_taken.erp.AsArray().At(1, 0).ToLong(), 0);
  EXPECT_EQ(none_taken.erp.AsArray().At(1, 1).ToLong(), 0);
  EXPECT_EQ(CountRows("ERPDOCUMENT"), 0);
  EXPECT_EQ(CountRows("ERPDOCITEM"), 0);
}

TEST_F(ExchangeBuiltInTest, FetchAnswersTheFiguresRecordedAtTheErp) {
  const std::string document = PublishTaken({RequestLine{"P-1"}, RequestLine{"P-2"}});
  Record(document, 20, 4, 40, 1, 10);
  Record(document, 20, 5, 50, 2, 20);  // the ERP's current figures replace the earlier ones
  const Exchanged answer =
      Process(kFetch, FetchRequest(document, {Variant("20"), Variant(int32_t{10})}));
  ASSERT_TRUE(answer.has_erp);
  const SafeArray& table = answer.erp.AsArray();
  ASSERT_EQ(table.UBound(1), 1);  // one row per requested item
  ASSERT_EQ(table.UBound(2), 5);  // document, item, called amount and quantity, invoiced ...
  EXPECT_EQ(table.At(0, 0).ToString(), document);
  EXPECT_EQ(table.At(0, 1).ToLong(), 20);
  EXPECT_DOUBLE_EQ(table.At(0, 2).ToDouble(), 50);
  EXPECT_DOUBLE_EQ(table.At(0, 3).ToDouble(), 5);
  EXPECT_DOUBLE_EQ(table.At(0, 4).ToDouble(), 20);
  EXPECT_DOUBLE_EQ(table.At(0, 5).ToDouble(), 2);
  EXPECT_EQ(table.At(1, 1).ToLong(), 10);
  for (int32_t column = 2; column <= 5; ++column) {
    EXPECT_DOUBLE_EQ(table.At(1, column).ToDouble(), 0) << "nothing recorded for item 10";
  }
}

TEST_F(ExchangeBuiltInTest, FetchOfWhatTheErpDoesNotHoldTakesNothing) {
  const std::string document = PublishTaken({RequestLine{"P-1"}});
  struct Case {
    const char* what;
    DictionaryPtr request;
    const char* error_key;
  };
  const std::vector<Case> cases{
      {"unknown document", FetchRequest("EX9999999", {Variant("10")}), "CONTRACT"},
      {"the document at another plant", FetchRequest(document, {Variant("10")}, 102), "CONTRACT"},
      {"an item the document lacks", FetchRequest(document, {Variant("10"), Variant("30")}),
       "ITEM 1"},
      {"an item that is no number", FetchRequest(document, {Variant("ten")}), "ITEM 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Exchanged answer = Process(kFetch, c.request);
    EXPECT_FALSE(answer.has_erp);
    EXPECT_NE(answer.Error(c.error_key), "");
  }
}

TEST_F(ExchangeBuiltInTest, RequestsTheExchangeDoesNotKnowFail) {
  auto without_header = PublishRequest("EX", {RequestLine{"P-1"}});
  without_header->Remove(Variant("HEADERFIELD"));
  auto short_lines = PublishRequest("EX", {RequestLine{"P-1"}});
  short_lines->SetItem(Variant("LINEFIELD"), Variant(SafeArray(0, 17, 0, 0)));
  auto fetch_without_items = FetchRequest("EX1", {});
  fetch_without_items->Remove(Variant("CONTRACTPONO"));
  struct Case {
    const char* what;
    int32_t action;
    int32_t document_type;
    DictionaryPtr request;
  };
  const std::vector<Case> cases{
      {"no header", kPublish, kContractOut, without_header},
      {"a line table of 18 fields", kPublish, kContractOut, short_lines},
      {"a fetch without item numbers", kFetch, kContractOut, fetch_without_items},
      {"another action", 3, kContractOut, PublishRequest("EX", {RequestLine{"P-1"}})},
      {"another document type", kPublish, 1, PublishRequest("EX", {RequestLine{"P-1"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Failure failure = CaughtFailure([&] {
      CallByName(exchange_, "ProcessRequest",
                 {Variant(c.action), Variant(c.document_type), Variant(c.request), Variant()});
    });
    EXPECT_EQ(failure.number(), kExchangeFailed) << failure.description();
    EXPECT_EQ(failure.source(), "NordeExchange.Out");
  }
  EXPECT_EQ(CountRows("ERPDOCUMENT"), 0);
}

TEST_F(ExchangeBuiltInTest, RecordActivityRefusesUnknownItemsAndText) {
  const std::string document = PublishTaken({RequestLine{"P-1"}});
  EXPECT_EQ(CaughtFailure([&] { Record(document, 20, 1, 1, 1, 1); }).number(),
            err::kInvalidProcedureCall);
  EXPECT_EQ(CaughtFailure([&] { Record("EX0", 10, 1, 1, 1, 1); }).number(),
            err::kInvalidProcedureCall);
  EXPECT_EQ(CaughtFailure([&] {
              CallByName(exchange_, "RecordActivity",
                         {Variant(document), Variant(int32_t{10}), Variant("12x"), Variant(1.0),
                          Variant(1.0), Variant(1.0)});
            }).number(),
            err::kTypeMismatch);
  EXPECT_TRUE(QueryValue("SELECT CALLEDQUANTITY FROM ERPDOCITEM").IsNull());
}

class ExchangeHttpTest : public ErpExchangeTest {};

TEST_F(ExchangeHttpTest, PublishPostsTheDocumentedJsonAndReadsTheAnswer) {
  UseErpServer({"--token", "t0ken"}, "<value key=\"Token\">t0ken</value>");
  if (IsSkipped() || HasFatalFailure()) return;
  RequestLine tiered{"P-1"};
  tiered.price_tiers = Tiers({{1000, 2.4}});
  tiered.price_code = Variant("P12-1-101");
  const Exchanged answer =
      Process(kPublish, PublishRequest("45", {tiered, RequestLine{""}, RequestLine{"P-3"}}));
  ASSERT_TRUE(answer.has_erp);
  const SafeArray& table = answer.erp.AsArray();
  EXPECT_EQ(table.At(0, 0).ToString(), "H450001");
  EXPECT_EQ(table.At(1, 0).ToLong(), 1);
  // The endpoint answered null for the refused line: no document, item 0.
  EXPECT_EQ(table.At(0, 1).ToString(), "");
  EXPECT_EQ(table.At(1, 1).ToLong(), 0);
  EXPECT_EQ(table.At(1, 2).ToLong(), 2);
  EXPECT_EQ(answer.Error("LINE 1"), "refused by the test ERP");

  const std::vector<Json> requests = server_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  const Json& sent = requests[0];
  EXPECT_EQ(sent["action"], "Publish");
  EXPECT_EQ(sent["documentType"], 12);
  EXPECT_EQ(sent["plant"], 101);
  EXPECT_EQ(sent["header"]["orderSeries"], "45");
  EXPECT_EQ(sent["header"]["effectiveDate"], "2026-12-01");
  EXPECT_EQ(sent["header"]["remarksText"], "Remarks : none");
  EXPECT_TRUE(sent["header"]["expiryDate"].is_null());
  ASSERT_EQ(sent["lines"].size(), 3u);
  EXPECT_EQ(sent["lines"][0]["partNo"], "P-1");
  EXPECT_EQ(sent["lines"][0]["quantity"], 100.0);
  EXPECT_EQ(sent["lines"][0]["priceBook"],
            (Json{{"code", "P12-1-101"}, {"tiers", {{{"quantity", 1000}, {"price", 2.4}}}}}));
  EXPECT_TRUE(sent["lines"][0]["discountBook"].is_null());
  EXPECT_TRUE(sent["lines"][1]["schedules"].is_null());
  EXPECT_EQ(CountRows("ERPDOCUMENT"), 0) << "the built-in ERP is not used";
}

TEST_F(ExchangeHttpTest, OverHttpsTheEndpointMustProveItselfWithTheSitesCa) {
  ScratchFolder tls;
  const TestCertificate certificate = MakeTestCertificate(tls);
  const std::string& cert = certificate.cert;
  const std::string& key = certificate.key;
  TALVO_NEEDS(certificate.made ? "" : "openssl cannot make the test certificate");
  UseErpServer({"--tls", cert, key}, "<value key=\"CaFile\">" + cert + "</value>");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(server_->url().rfind("https://", 0), 0u);
  const Exchanged answer = Process(kPublish, PublishRequest("45", {RequestLine{"P-1"}}));
  ASSERT_TRUE(answer.has_erp);
  EXPECT_EQ(answer.erp.AsArray().At(0, 0).ToString(), "H450001");

  // Without the site's CA the certificate is not trusted: nothing is sent.
  UseEndpoint(server_->url());
  const Failure untrusted =
      CaughtFailure([&] { Process(kPublish, PublishRequest("45", {RequestLine{"P-1"}})); });
  EXPECT_EQ(untrusted.number(), kExchangeFailed);
  EXPECT_NE(untrusted.description().find("cannot be reached"), std::string::npos)
      << untrusted.description();
  EXPECT_EQ(server_->Requests().size(), 1u);
}

TEST_F(ExchangeHttpTest, FetchReadsTheEndpointsFigures) {
  UseErpServer();
  if (IsSkipped() || HasFatalFailure()) return;
  server_->SetActivity({{"H450001/2", {120.5, 12, 30, 3}}});
  const Exchanged answer =
      Process(kFetch, FetchRequest("H450001", {Variant("1"), Variant(int32_t{2})}));
  ASSERT_TRUE(answer.has_erp);
  const SafeArray& table = answer.erp.AsArray();
  EXPECT_DOUBLE_EQ(table.At(1, 2).ToDouble(), 120.5);
  EXPECT_DOUBLE_EQ(table.At(1, 3).ToDouble(), 12);
  EXPECT_DOUBLE_EQ(table.At(1, 4).ToDouble(), 30);
  EXPECT_DOUBLE_EQ(table.At(1, 5).ToDouble(), 3);
  EXPECT_DOUBLE_EQ(table.At(0, 2).ToDouble(), 0);
  const Json sent = server_->Requests().at(0);
  EXPECT_EQ(sent, (Json{{"action", "Fetch"},
                        {"documentType", 12},
                        {"plant", 101},
                        {"contract", "H450001"},
                        {"items", {"1", "2"}},
                        {"buyer", "buyer"}}));
}

TEST_F(ExchangeHttpTest, AnErpThatCannotBeUsedFailsClearlyAndTouchesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string settings;
    const char* says;
  };
  const std::vector<Case> cases{
      {"an answer that is no JSON", {"--mode", "garbage"}, "", "not a JSON object"},
      {"JSON of another shape", {"--mode", "wrong"}, "", "not the exchange's answer"},
      {"an HTTP error", {"--mode", "status500"}, "", "HTTP status 500"},
      {"a refused token",
       {"--token", "right"},
       "<value key=\"Token\">wrong</value>",
       "HTTP status 401"},
      {"no answer in time",
       {"--mode", "slow"},
       "<value key=\"Timeout\">1</value>",
       "did not answer within 1 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseErpServer(c.options, c.settings);
    if (IsSkipped() || HasFatalFailure()) return;
    Variant errors;
    const Failure failure = CaughtFailure([&] {
      VariantList args{Variant(kPublish), Variant(kContractOut),
                       Variant(PublishRequest("45", {RequestLine{"P-1"}})), Variant()};
      exchange_->Invoke("ProcessRequest", args);
      errors = args[3];
    });
    EXPECT_EQ(failure.number(), kExchangeFailed);
    EXPECT_NE(failure.description().find(c.says), std::string::npos) << failure.description();
    EXPECT_NE(failure.description().find("127.0.0.1"), std::string::npos) << failure.description();
  }
  // Nobody listening: the port of a server that was stopped.
  server_.reset();
  const int port = LoopbackProcess::FreePort();
  UseEndpoint("http://127.0.0.1:" + std::to_string(port) + "/exchange");
  const Failure unreachable =
      CaughtFailure([&] { Process(kPublish, PublishRequest("45", {RequestLine{"P-1"}})); });
  EXPECT_EQ(unreachable.number(), kExchangeFailed);
  EXPECT_NE(unreachable.description().find("cannot be reached"), std::string::npos)
      << unreachable.description();
  EXPECT_EQ(CountRows("ERPDOCUMENT"), 0);
}

TEST_F(ExchangeHttpTest, SettingsThatCannotBeUsedAreRefused) {
  struct Case {
    const char* url;
    const char* settings;
    const char* says;
  };
  const std::vector<Case> cases{
      {"ftp://erp.example/x", "", "is no http:// or https:// address"},
      {"http://erp.example/x", "<value key=\"Timeout\">soon</value>", "Timeout 'soon'"},
      {"http://erp.example/x", "<value key=\"ConnectTimeout\">0</value>", "ConnectTimeout '0'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    UseEndpoint(c.url, c.settings);
    const Failure failure =
        CaughtFailure([&] { Process(kPublish, PublishRequest("45", {RequestLine{"P-1"}})); });
    EXPECT_EQ(failure.number(), kExchangeFailed);
    EXPECT_NE(failure.description().find(c.says), std::string::npos) << failure.description();
  }
  // With an endpoint named, the built-in ERP's loader refuses to pretend.
  // Its failure names the endpoint without user information or query,
  // where a token may travel.
  UseEndpoint("https://user:secret@erp.example/x?token=qtoken#frag");
  const Failure record = CaughtFailure([&] {
    CallByName(exchange_, "RecordActivity",
               {Variant("EX1"), Variant(int32_t{10}), Variant(1.0), Variant(1.0), Variant(1.0),
                Variant(1.0)});
  });
  EXPECT_NE(record.description().find("https://erp.example/x"), std::string::npos)
      << record.description();
  for (const char* hidden : {"secret", "user:", "qtoken", "frag"}) {
    EXPECT_EQ(record.description().find(hidden), std::string::npos) << record.description();
  }
}

}  // namespace
}  // namespace talvo::testing
