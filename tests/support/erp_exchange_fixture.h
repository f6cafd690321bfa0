// What the exchange and export tests share: the exchange component, the
// two roads to the ERP (the built-in store, or an endpoint on loopback the
// site file names), and calls of ProcessRequest with the error dictionary
// read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/erp_server.h"
#include "tests/support/needs.h"
#include "tests/support/test_database.h"

namespace talvo::testing {

// NordeExchange.Out's failure: the ERP unreachable, slow or answering garbage.
constexpr int32_t kExchangeFailed = static_cast<int32_t>(0x80040340u);
constexpr int32_t kFetch = 1;
constexpr int32_t kPublish = 2;
constexpr int32_t kContractOut = 12;

// What ProcessRequest handed back.
struct Exchanged {
  Variant erp;  // the answer's "ERP" entry; Empty when it has none
  bool has_erp = false;
  Variant errors;  // the error argument after the call
  std::string Error(const std::string& key) const {
    if (!errors.IsObject() || !errors.AsDictionary()->Exists(Variant(key))) return "";
    return errors.AsDictionary()->Item(Variant(key)).ToString();
  }
};

class ErpExchangeTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    Clock::Set(DateTime::FromParts(2026, 12, 11, 10, 15, 0));
    exchange_ = GetComponent("NordeExchange.Out");
  }
  void TearDown() override {
    server_.reset();
    Clock::Set(std::nullopt);
    DatabaseTest::TearDown();
  }

  // Starts an ERP endpoint with `options` and names it in the site file
  // (`settings`: further values of the ERPEXCHANGE section).
  void UseErpServer(const std::vector<std::string>& options = {},
                    const std::string& settings = "") {
    const std::string missing = ErpServerMissing();
    TALVO_NEEDS(missing.empty() ? "" : "the ERP test server cannot run: " + missing);
    server_ = std::make_unique<ErpServer>(options);
    ASSERT_TRUE(server_->listening()) << "the ERP test server did not start";
    UseEndpoint(server_->url(), settings);
  }
  void UseEndpoint(const std::string& url, const std::string& settings = "") {
    database().WriteConfiguration("<section name=\"ERPEXCHANGE\"><value key=\"Url\">" + url +
                                  "</value>" + settings + "</section>");
  }

  Exchanged Process(int32_t action, const DictionaryPtr& request, Variant errors = Variant()) {
    VariantList args{Variant(action), Variant(kContractOut), Variant(request), errors};
    const Variant answer = exchange_->Invoke("ProcessRequest", args);
    Exchanged result;
    const DictionaryPtr entries = answer.AsDictionary();
    result.has_erp = entries->Exists(Variant("ERP"));
    result.erp = entries->Item(Variant("ERP"));
    result.errors = args[3];
    return result;
  }

  ObjectPtr exchange_;
  std::unique_ptr<ErpServer> server_;
};

}  // namespace talvo::testing
