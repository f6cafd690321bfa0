// The fixture of the effective price tests (tests/contract_query/
// effective_price_*_test.cpp): contracts written as plain rows, so that
// these tests do not depend on the maintenance components, and the two
// calls of the lookup.  The tier cases evaluate real tiers through
// TalvoContractMTS.ContractLine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/data_access/connection/statement_log.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql/dialect.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/test_database.h"

namespace talvo::testing {

// The date every Ask uses unless a test overrides it; a LineSpec's default effective day, Day(1,
// 1), lies before it and its expiry is Null, so a default line is in force on it.
const DateTime kAsked = DateTime::FromParts(2026, 3, 15);

// Only month and day vary; the year is always that of kAsked, so Day(3, 15) equals kAsked.
inline DateTime Day(int month, int day) {
  return DateTime::FromParts(2026, month, day);
}

struct LineSpec {
  int32_t header = 1;
  int32_t line = 1;
  Variant product = Variant::Null();
  Variant commodity = Variant::Null();
  Variant office = Variant::Null();
  Variant unit = Variant("EA");
  int32_t status = 25;
  Variant effective = Variant(Day(1, 1));
  Variant expiry = Variant::Null();
  Variant price = Variant(10.0);
  Variant discount_percentage = Variant(1.5);
  Variant discount_amount = Variant(0.25);
  int32_t price_tiers = 0;     // INCLPRICEBKP
  int32_t discount_tiers = 0;  // INCLDISCBKP
  Variant breakup_type = Variant::Null();
  Variant eligibility = Variant::Null();
  Variant called = Variant::Null();
  Variant invoiced = Variant::Null();
};

class EffectivePriceTest : public DatabaseTest {
 protected:
  // When the base class marks the test skipped, query_ is never fetched and stays empty.
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    query_ = GetComponent("TalvoContract.Contract");
  }

  // Rows go in through the shared write procedure, which renders every
  // value the way the components' own statements do.
  void Insert(const char* table, std::initializer_list<std::pair<const char*, Variant>> columns) {
    // Every call opens its own connection through Connect(), so rows from one Insert do not share
    // a connection with the next.
    Dictionary values;
    for (const auto& [name, value] : columns) values.Add(Variant(name), value);
    db::ConnectionPtr connection = Connect();
    InsertTable(table, values, connection);
  }

  // Every term code is built from the id, so header 3 gets "PT3", "PM3", "DT3" and so on, and a
  // result's terms show which header they came from. The status is always 25 and the penalty term
  // is always Null.
  void Header(int32_t id, int32_t partner, const std::string& currency = "EUR") {
    const std::string n = std::to_string(id);
    Insert("CONTRACTHEADER", {{"CONTRACTHEADERID", Variant(id)},
                              {"TITLE", Variant("Contract " + n)},
                              {"HEADERSTATUS", Variant(int32_t{25})},
                              {"BUSINESSPARTNERID", Variant(partner)},
                              {"CURRENCYCODE", Variant(currency)},
                              {"PAYMENTTERMCODE", Variant("PT" + n)},
                              {"PAYMENTMETHODCODE", Variant("PM" + n)},
                              {"DELIVERYTERMCODE", Variant("DT" + n)},
                              {"DELIVERYMETHODCODE", Variant("DM" + n)},
                              {"PACKAGINGTERMCODE", Variant("PK" + n)},
                              {"WARRANTYTERMCODE", Variant("WT" + n)},
                              {"PENALTYTERMCODE", Variant::Null()}});
  }

  // Freight 2.5, tax 19.0, lot size 12.0 and a Null lead time are the same on every line; only the
  // LineSpec fields differ between lines.
  void Line(const LineSpec& l) {
    Insert("CONTRACTLINE", {{"CONTRACTHEADERID", Variant(l.header)},
                            {"CONTRACTLINEID", Variant(l.line)},
                            {"PRODID", l.product},
                            {"COMMCODE", l.commodity},
                            {"ADMINOFFICE", l.office},
                            {"UNIT", l.unit},
                            {"LINESTATUS", Variant(l.status)},
                            {"EFFECTIVEDATE", l.effective},
                            {"EXPIRYDATE", l.expiry},
                            {"PRICE", l.price},
                            {"DISCPERC", l.discount_percentage},
                            {"DISCAMOUNT", l.discount_amount},
                            {"INCLPRICEBKP", Variant(l.price_tiers)},
                            {"INCLDISCBKP", Variant(l.discount_tiers)},
                            {"BREAKUPTYPE", l.breakup_type},
                            {"PRICEDISCELIGIBILITY", l.eligibility},
                            {"CALLEDQUANTITY", l.called},
                            {"INVOICEDQUANTITY", l.invoiced},
                            {"FREIGHTCHG", Variant(2.5)},
                            {"LEADTIME", Variant::Null()},
                            {"TAXPERCENT", Variant(19.0)},
                            {"LOTSIZE", Variant(12.0)}});
  }

  // GetEffectivePrice for partner 7, product 100, commodity "STEEL", office
  // "NORTH", unit "EA" on kAsked unless a test says otherwise.
  struct Ask {
    int32_t partner = 7;
    int32_t product = 100;
    std::string commodity = "STEEL";
    std::string office = "NORTH";
    DateTime date = kAsked;
    std::string unit = "EA";
    double quantity = 10;
    // Header and line are optional trailing arguments of the lookup. Each stays unset unless a
    // test supplies it.
    std::optional<Variant> header = std::nullopt;
    std::optional<Variant> line = std::nullopt;
  };
  DictionaryPtr Price(const Ask& ask) {
    VariantList args{Variant(ask.partner), Variant(ask.product), Variant(ask.commodity),
                     Variant(ask.office),  Variant(ask.date),    Variant(ask.unit),
                     Variant(ask.quantity)};
    // If either one is set, both positions are appended and the unset one is passed as Missing, so
    // a line alone gives nine arguments ending in Missing, line. If neither is set, the lookup
    // gets seven arguments.
    if (ask.header || ask.line) {
      args.push_back(ask.header.value_or(Variant::Missing()));
      args.push_back(ask.line.value_or(Variant::Missing()));
    }
    const Variant result = CallByName(query_, "GetEffectivePrice", std::move(args));
    // An answer that holds no object means no line was chosen. It comes back as nullptr, which
    // Chosen turns into "none".
    return result.AsObject() ? result.AsDictionary() : nullptr;
  }
  // The chosen line as "header/line", or "none".
  std::string Chosen(const Ask& ask) {
    DictionaryPtr result = Price(ask);
    if (!result) return "none";
    return result->Item(Variant("CONTRACTHEADERID")).ToString() + "/" +
           result->Item(Variant("CONTRACTLINEID")).ToString();
  }

  // The date is always kAsked here; only the office, the quantity and the details vary, unlike
  // Price, whose Ask can move the date.
  DictionaryPtr Products(const DictionaryPtr& details, const std::string& office = "NORTH",
                         double quantity = 10) {
    return CallByName(query_, "GetEffectivePriceforPdts",
                      {Variant(office), Variant(kAsked), Variant(quantity), Variant(details)})
        .AsDictionary();
  }
  // The three-element array (partner, commodity, unit) that one product's entry in the details
  // dictionary carries.
  static Variant Details(int32_t partner, const std::string& commodity,
                         const std::string& unit = "EA") {
    return Variant(SafeArray::FromList({Variant(partner), Variant(commodity), Variant(unit)}));
  }
  // Each product's chosen line as "header/line".
  static std::string ChosenOf(const DictionaryPtr& result, const Variant& product) {
    // A product missing from the answer reads as "none". Otherwise elements 0 and 1 of its array
    // are the header and the line.
    if (!result->Exists(product)) return "none";
    const SafeArray& values = result->Item(product).AsArray();
    return values.At(0).ToString() + "/" + values.At(1).ToString();
  }

  ObjectPtr query_;
};

class EffectivePriceTierTest : public EffectivePriceTest {
 protected:
  // Price tiers 10 -> 5.0, 50 -> 4.5, 100 -> 4.0 on a line.
  void PriceTiers(int32_t header, int32_t line) {
    // Each call writes three CONTRACTPRICE rows for the given line; the line's INCLPRICEBKP flag
    // is whatever its LineSpec set.
    for (auto [quantity, price] : {std::pair{10, 5.0}, {50, 4.5}, {100, 4.0}}) {
      Insert("CONTRACTPRICE", {{"CONTRACTHEADERID", Variant(header)},
                               {"CONTRACTLINEID", Variant(line)},
                               {"QUANTITY", Variant(quantity)},
                               {"PRICE", Variant(price)}});
    }
  }
  // Discount tiers 10 -> (1%, 0.5), 50 -> (2%, 1.0).
  void DiscountTiers(int32_t header, int32_t line) {
    // A tuple is needed because each discount tier carries three values: quantity, percentage and
    // amount.
    for (auto [quantity, percentage, amount] :
         {std::tuple{10, 1.0, 0.5}, std::tuple{50, 2.0, 1.0}}) {
      Insert("CONTRACTDISCOUNT", {{"CONTRACTHEADERID", Variant(header)},
                                  {"CONTRACTLINEID", Variant(line)},
                                  {"QUANTITY", Variant(quantity)},
                                  {"DISCPERC", Variant(percentage)},
                                  {"DISCAMOUNT", Variant(amount)}});
    }
  }
};

// The breakup quantity: the asked quantity, plus what was called off and

}  // namespace talvo::testing
