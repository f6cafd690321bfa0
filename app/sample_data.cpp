// Sample contracts for `talvo init --sample-data`, made through the same
// components a page calls: master data, a rate, a header, lines and tiers.
#include "app/sample_data.h"

#include <sstream>

#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/enums/enums.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"

namespace talvo::app {
namespace {

// Stored as the header's TITLE; together with partner 7, it is also how AddSampleContracts
// recognises an earlier sample.
constexpr const char* kSampleTitle = "Fasteners";

// Builds the field dictionary that the contract components take, with one string key per pair,
// added in the order given.
DictionaryPtr Fields(std::initializer_list<std::pair<const char*, Variant>> entries) {
  auto fields = Dictionary::Create();
  for (const auto& [key, value] : entries) fields->Add(Variant(key), value);
  return fields;
}

// A price tier is a two-element array, quantity first: Tier(1000, 0.11) gives [1000.0, 0.11].
Variant Tier(double quantity, double value) {
  return Variant(SafeArray::FromList({Variant(quantity), Variant(value)}));
}

// Products 1001 and 1002, the office, partner 7 and its address 70 are all referred to by the
// header and lines below, so this must run before them.
void AddMasterData() {
  ObjectPtr master = GetComponent("Talvo.MasterData");
  CallByName(master, "AddProduct",
             {Variant(int32_t{1001}), Variant("P-1001"), Variant("Hex bolt M8")});
  CallByName(master, "AddProduct",
             {Variant(int32_t{1002}), Variant("P-1002"), Variant("Washer M8")});
  CallByName(master, "AddOffice", {Variant("Berlin")});
  CallByName(master, "AddBusinessPartner", {Variant(int32_t{7}), Variant("ACME")});
  CallByName(master, "AddAddress",
             {Variant(int32_t{70}), Variant(int32_t{7}), Variant("ACME-DOCK")});
  CallByName(
      GetComponent("MerexCommon.Currency"), "SetRate",
      {Variant("EUR"), Variant("USD"), Variant(DateTime::FromParts(2026, 1, 1)), Variant(1.08)});
}

}  // namespace

// Everything below runs inside one TransactionScope and is committed only by the Commit after the
// status updates; the early return for an existing sample never reaches that Commit.
std::string AddSampleContracts() {
  TransactionScope scope;
  // Running init again keeps the walk-through's numbers: the sample goes in
  // once.
  if (CheckIfExistsInTable("CONTRACTHEADER",
                           SafeArray::FromList({Variant("TITLE"), Variant("BUSINESSPARTNERID")}),
                           SafeArray::FromList({Variant(kSampleTitle), Variant(int32_t{7})}),
                           SafeArray::FromList({Variant(true), Variant(false)}))) {
    return "the sample contract is already there; nothing added";
  }
  AddMasterData();
  const DateTime today = Clock::Today();
  // The expiry written to the header is 365 serial days after today.
  const DateTime next_year = DateTime::FromSerial(today.serial + 365);

  ObjectPtr header = GetComponent("TalvoContractMTS.Contract");
  // The header dictionary is the only argument, and the returned new header id becomes the key
  // that every line, tier and update below uses.
  int32_t header_id = CallByName(header, "CreateContractHeader",
                                 {Variant(Fields({{"TITLE", Variant(kSampleTitle)},
                                                  {"BUSINESSPARTNERID", Variant(int32_t{7})},
                                                  {"BUYERID", Variant("buyer1")},
                                                  {"CURRENCYCODE", Variant("EUR")},
                                                  {"EXPIRYDATE", Variant(next_year)},
                                                  {"MAXAMOUNT", Variant(50000.0)},
                                                  {"SHIPTOADDR", Variant(int32_t{70})}}))})
                          .ToLong();

  ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
  // Each call creates one line under header_id and returns its new line id.
  auto line = [&](DictionaryPtr values) {
    return CallByName(lines, "CreateContractLine", {Variant(header_id), Variant(values)}).ToLong();
  };
  int32_t bolts = line(Fields({{"PRODID", Variant(int32_t{1001})},
                               {"PRODDESC", Variant("Hex bolt M8")},
                               {"COMMCODE", Variant("FAST")},
                               {"UNIT", Variant("EA")},
                               {"QUANTITY", Variant(10000.0)},
                               {"MAXQUANTITY", Variant(20000.0)},
                               {"PRICE", Variant(0.12)},
                               {"DISCPERC", Variant(0.0)},
                               {"DISCAMOUNT", Variant(0.0)},
                               {"LANDEDCOST", Variant(0.13)}}));
  // This line names no product, only commodity FAST, which is how the summary describes it.
  int32_t fasteners = line(Fields({{"PRODDESC", Variant("Fasteners, any")},
                                   {"COMMCODE", Variant("FAST")},
                                   {"UNIT", Variant("EA")},
                                   {"QUANTITY", Variant(5000.0)},
                                   {"MAXQUANTITY", Variant(5000.0)},
                                   {"PRICE", Variant(0.15)},
                                   {"DISCPERC", Variant(5.0)},
                                   {"DISCAMOUNT", Variant(0.0)},
                                   {"LANDEDCOST", Variant(0.16)}}));
  // Of the three lines, only this one names an administrative office, and it uses the office added
  // in AddMasterData.
  int32_t washers = line(Fields({{"PRODID", Variant(int32_t{1002})},
                                 {"PRODDESC", Variant("Washer M8")},
                                 {"COMMCODE", Variant("FAST")},
                                 {"UNIT", Variant("EA")},
                                 {"ADMINOFFICE", Variant("Berlin")},
                                 {"QUANTITY", Variant(20000.0)},
                                 {"MAXQUANTITY", Variant(20000.0)},
                                 {"PRICE", Variant(0.03)},
                                 {"DISCPERC", Variant(0.0)},
                                 {"DISCAMOUNT", Variant(0.0)},
                                 {"LANDEDCOST", Variant(0.03)}}));
  // Minimum tiers: 1,000 pieces or more cost 0.11, 5,000 or more 0.10.
  CallByName(lines, "AddPriceBreakup", {Variant(header_id), Variant(bolts), Tier(1000, 0.11)});
  CallByName(lines, "AddPriceBreakup", {Variant(header_id), Variant(bolts), Tier(5000, 0.10)});

  // The status workflow is not part of this build: the sample contract is
  // made active directly, so that the price lookup finds it.
  CallByName(
      header, "UpdateContractHeader",
      {Variant(header_id),
       Variant(Fields({{"HEADERSTATUS", Variant(int32_t{EContractHeaderStatus::Active})}}))});
  CallByName(lines, "UpdateContractLine",
             {Variant(header_id),
              Variant(Fields({{"LINESTATUS", Variant(int32_t{EContractLineStatus::Active})}}))});
  // The ids in the summary are those created inside the committed scope.
  scope.Commit();

  std::ostringstream summary;
  summary << "added the sample contract " << header_id << " (partner 7, EUR) with lines " << bolts
          << " (product 1001, price tiers), " << fasteners << " (commodity FAST) and " << washers
          << " (product 1002, office Berlin)";
  return summary.str();
}

}  // namespace talvo::app
