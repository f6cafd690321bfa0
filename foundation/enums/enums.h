// The shared enumerations: the codes stored in the tables, passed as 32-bit
// integers and compared as numbers by this module and by the suite's other
// modules.  No value may ever change.
#pragma once

#include <cstdint>

namespace talvo {

enum EContractOrigin : int32_t { Manual = 1, Quotation = 2, Bid = 3 };

namespace EContractHeaderStatus {
enum : int32_t {
  UnderDraft = 5,
  UnderApproval = 10,
  Rejected = 15,
  Approved = 20,
  Active = 25,
  Terminated = 30
};
}
namespace EContractLineStatus {
enum : int32_t {
  UnderDraft = 5,
  UnderApproval = 10,
  Rejected = 15,
  Approved = 20,
  Active = 25,
  Terminated = 30
};
}
namespace EBreakupType {
enum : int32_t { Minimum = 1, UPTO = 2 };
}
namespace EBreakupKind {
enum : int32_t { PRICE = 1, DISCOUNT = 2 };
}
namespace EPriceDiscEligiblity {
enum : int32_t { Cumulative = 1, NonCumulative = 2 };
}
namespace EFileStorage {
enum : int32_t { Application = 0, UserData = 1 };
}
namespace ECentralFileStorage {
enum : int32_t { None = 0, LocalFileSystem = 1, NetworkFileSystem = 2, FileTransferProtocol = 3 };
}
namespace ENotificationType {
enum : int32_t { WEBALERT = 1, MailAlert = 2, MAILANDWEBALERT = 3 };
}
namespace EAlertType {
enum : int32_t {
  RFQForDrafting = 1,
  RFQToBeApproved = 2,
  RFQRejected = 3,
  SentRFQ = 4,
  RFQReminder = 5,
  RFQUnseal = 6,
  CounterOffer = 7,
  ContractToBeApproved = 8,
  QuotationReceived = 9,
  ContractApproved = 10,
  ContractLineExpires = 11,
  ContractQuantityExceeds = 12,
  ContractAmountExceeds = 13,
  ContractQuantityExceedsMultiples = 14,
  ContractAmountExceedsMultiples = 15,
  RFQApproved = 16,
  CounterOfferForDrafting = 17,
  ContractRejected = 18,
  RFIForDrafting = 19,
  SentRFI = 20,
  RFIResponseReceived = 21,
  AuditReceived = 22,
  AuditResponseReceived = 23,
  AuditForDrafting = 24,
  AuditExpired = 25,
  MessageReceived = 26,
  MessageDelegated = 27,
  AuditCancelled = 28
};
}
namespace EAlertStatus {
enum : int32_t { NotApplicable = 1, TOBEVIEWED = 2, Viewed = 3 };
}
namespace EUserRole {
enum : int32_t { Administrator = 1, BUYER = 2, SUPPLIER = 3 };
}
namespace EDocumentType {
enum : int32_t {
  None = 0,
  RFQ = 1,
  Quotation = 2,
  CounterOffer = 3,
  RFD = 4,
  RFI = 5,
  Contract = 6,
  Audit = 7,
  RFIResponse = 8,
  QandA = 9
};
}
namespace ERoutingDocumentType {
enum : int32_t { RFQ = 1, Contract = 2, CounterOffer = 3 };
}
namespace ERoutingEntryType {
enum : int32_t {
  Drafting = 1,
  Approval = 2,
  QuoteUnlocking = 3,
  CommercialNegotiation = 4,
  ContractApproval = 5,
  DocumentCreation = 6,
  EverythingApplicable = 7,
  DocumentRecall = 8,
  DocumentClose = 9
};
}
namespace EactionType {
enum : int32_t { Fetch = 1, Publish = 2, UpdateOrigin = 3 };
}
namespace EContractResultType {
enum : int32_t { ERP = 1, Procurement = 2 };
}
namespace EExchangeDocType {
enum : int32_t {
  RFQ_OUT = 1,
  RFQ_XL_OUT = 2,
  QUOTATION_COUNTEROFFER_OUT = 3,
  QUOTATION_RESULT_OUT = 4,
  QUOTATION_PURCHASEORDER_OUT = 5,
  COMPARISONCHART_XL_OUT = 6,
  ITEM_OUT = 7,
  TERMSANDCONDITIONS_OUT = 8,
  DEMAND_OUT = 9,
  REPORT_OUT = 10,
  RFQQUOTATIONLISTING_XL_OUT = 11,
  CONTRACT_OUT = 12
};
}
namespace EPlannedAcquisitionCostBasis {
enum : int32_t { LandedCost = 1, PRICE = 2 };
}

// The two enumerations published by TalvoGeneral only.
namespace EAllOrSpecific {
enum : int32_t { All = 1, Specific = 2 };
}
namespace ETermsAndConditions {
enum : int32_t {
  PaymentTerm = 1,
  PaymentMethod = 2,
  DeliveryTerm = 3,
  DeliveryMethod = 4,
  PackagingTerm = 5,
  WarrantyTerm = 6,
  PenaltyTerm = 7
};
}

}  // namespace talvo
