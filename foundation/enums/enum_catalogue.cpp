#include "foundation/enums/enum_catalogue.h"

#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"

namespace talvo {
namespace {

const std::vector<std::pair<std::string, int32_t>> kStatuses = {
    {"UnderDraft", 5}, {"UnderApproval", 10}, {"Rejected", 15},
    {"Approved", 20},  {"Active", 25},        {"Terminated", 30}};

}  // namespace

const std::vector<EnumerationDescription>& SharedEnumerations() {
  static const std::vector<EnumerationDescription> enumerations = {
      {"EContractOrigin", {{"Manual", 1}, {"Quotation", 2}, {"Bid", 3}}},
      {"EContractHeaderStatus", kStatuses},
      {"EContractLineStatus", kStatuses},
      {"EBreakupType", {{"Minimum", 1}, {"UPTO", 2}}},
      {"EBreakupKind", {{"PRICE", 1}, {"DISCOUNT", 2}}},
      {"EPriceDiscEligiblity", {{"Cumulative", 1}, {"NonCumulative", 2}}},
      {"EFileStorage", {{"Application", 0}, {"UserData", 1}}},
      {"ECentralFileStorage",
       {{"None", 0},
        {"LocalFileSystem", 1},
        {"NetworkFileSystem", 2},
        {"FileTransferProtocol", 3}}},
      {"ENotificationType", {{"WEBALERT", 1}, {"MailAlert", 2}, {"MAILANDWEBALERT", 3}}},
      {"EAlertType",
       {{"RFQForDrafting", 1},
        {"RFQToBeApproved", 2},
        {"RFQRejected", 3},
        {"SentRFQ", 4},
        {"RFQReminder", 5},
        {"RFQUnseal", 6},
        {"CounterOffer", 7},
        {"ContractToBeApproved", 8},
        {"QuotationReceived", 9},
        {"ContractApproved", 10},
        {"ContractLineExpires", 11},
        {"ContractQuantityExceeds", 12},
        {"ContractAmountExceeds", 13},
        {"ContractQuantityExceedsMultiples", 14},
        {"ContractAmountExceedsMultiples", 15},
        {"RFQApproved", 16},
        {"CounterOfferForDrafting", 17},
        {"ContractRejected", 18},
        {"RFIForDrafting", 19},
        {"SentRFI", 20},
        {"RFIResponseReceived", 21},
        {"AuditReceived", 22},
        {"AuditResponseReceived", 23},
        {"AuditForDrafting", 24},
        {"AuditExpired", 25},
        {"MessageReceived", 26},
        {"MessageDelegated", 27},
        {"AuditCancelled", 28}}},
      {"EAlertStatus", {{"NotApplicable", 1}, {"TOBEVIEWED", 2}, {"Viewed", 3}}},
      {"EUserRole", {{"Administrator", 1}, {"BUYER", 2}, {"SUPPLIER", 3}}},
      {"EDocumentType",
       {{"None", 0},
        {"RFQ", 1},
        {"Quotation", 2},
        {"CounterOffer", 3},
        {"RFD", 4},
        {"RFI", 5},
        {"Contract", 6},
        {"Audit", 7},
        {"RFIResponse", 8},
        {"QandA", 9}}},
      {"ERoutingDocumentType", {{"RFQ", 1}, {"Contract", 2}, {"CounterOffer", 3}}},
      {"ERoutingEntryType",
       {{"Drafting", 1},
        {"Approval", 2},
        {"QuoteUnlocking", 3},
        {"CommercialNegotiation", 4},
        {"ContractApproval", 5},
        {"DocumentCreation", 6},
        {"EverythingApplicable", 7},
        {"DocumentRecall", 8},
        {"DocumentClose", 9}}},
      {"EactionType", {{"Fetch", 1}, {"Publish", 2}, {"UpdateOrigin", 3}}},
      {"EContractResultType", {{"ERP", 1}, {"Procurement", 2}}},
      {"EExchangeDocType",
       {{"RFQ_OUT", 1},
        {"RFQ_XL_OUT", 2},
        {"QUOTATION_COUNTEROFFER_OUT", 3},
        {"QUOTATION_RESULT_OUT", 4},
        {"QUOTATION_PURCHASEORDER_OUT", 5},
        {"COMPARISONCHART_XL_OUT", 6},
        {"ITEM_OUT", 7},
        {"TERMSANDCONDITIONS_OUT", 8},
        {"DEMAND_OUT", 9},
        {"REPORT_OUT", 10},
        {"RFQQUOTATIONLISTING_XL_OUT", 11},
        {"CONTRACT_OUT", 12}}},
      {"EPlannedAcquisitionCostBasis", {{"LandedCost", 1}, {"PRICE", 2}}},
  };
  return enumerations;
}

const std::vector<EnumerationDescription>& GeneralEnumerations() {
  static const std::vector<EnumerationDescription> enumerations = {
      {"EAllOrSpecific", {{"All", 1}, {"Specific", 2}}},
      {"ETermsAndConditions",
       {{"PaymentTerm", 1},
        {"PaymentMethod", 2},
        {"DeliveryTerm", 3},
        {"DeliveryMethod", 4},
        {"PackagingTerm", 5},
        {"WarrantyTerm", 6},
        {"PenaltyTerm", 7}}},
  };
  return enumerations;
}

Variant EnumerationCarrier::Invoke(std::string_view name, VariantList& args) {
  auto find = [&](std::string_view enumeration) -> const EnumerationDescription* {
    for (const auto& description : enumerations_) {
      if (description.name == enumeration) return &description;
    }
    return nullptr;
  };
  if (name == "Value" && args.size() == 2) {
    const EnumerationDescription* description = find(args[0].ToString());
    std::string member = args[1].ToString();
    if (description) {
      for (const auto& [member_name, value] : description->members) {
        if (member_name == member) return Variant(value);
      }
    }
    Raise(err::kNoSuchMethod, "Unknown enumeration member " + args[0].ToString() + "." + member);
  }
  if (args.empty()) {
    if (const EnumerationDescription* description = find(name)) {
      auto members = Dictionary::Create();
      for (const auto& [member_name, value] : description->members) {
        members->Add(Variant(member_name), Variant(value));
      }
      return Variant(members);
    }
  }
  return Object::Invoke(name, args);
}

}  // namespace talvo

#include "foundation/components/component_host.h"

namespace talvo {
void RegisterLibEnum(const std::string& deliverable) {
  ComponentRegistry::Instance().Register(
      deliverable + ".Lib_Enum", TransactionAttribute::NotTransactional,
      [] { return std::make_shared<EnumerationCarrier>(SharedEnumerations()); });
}
}  // namespace talvo
