/*
 * Encodes the fixed alert rules: the valid range of alert type numbers, the alert types of each
 * document type, and the default subscriptions of each role. AlertTypeCondition turns a document
 * type's list into an SQL fragment on ALERTTYPE. Every failure goes through InvalidArgument, which
 * raises kInvalidAlertArgument with the given text appended to a fixed prefix.
 */
#include "general/alert/alert_rules.h"

#include "foundation/enums/enums.h"
#include "general/alert/alert_errors.h"

namespace talvo::general {

void InvalidArgument(const std::string& what) {
  Raise(kInvalidAlertArgument, "Invalid procedure call or argument: " + what);
}

int32_t CheckedAlertType(int32_t alert_type) {
  // Both bounds are inclusive, so 1 and 28 pass while 0 and 29 raise.
  if (alert_type < kFirstAlertType || alert_type > kLastAlertType) {
    InvalidArgument(std::to_string(alert_type) + " is not an alert type");
  }
  return alert_type;
}

namespace {

// Alert types of each document type, in the order the condition lists them.
std::vector<int32_t> AlertTypesOf(int32_t document_type) {
  switch (document_type) {
    case EDocumentType::Contract:
      return {10, 11, 8, 18, 13, 15, 12, 14};
    case EDocumentType::CounterOffer:
      return {7, 17};
    case EDocumentType::Quotation:
      return {9};
    case EDocumentType::RFQ:
      return {16, 1, 3, 5, 2, 6, 4};
    case EDocumentType::Audit:
      return {25, 24, 22, 28, 23};
    case EDocumentType::QandA:
      return {27, 26};
    case EDocumentType::None:
    case EDocumentType::RFD:
    case EDocumentType::RFI:
    case EDocumentType::RFIResponse:
      return {};
    default:
      InvalidArgument(std::to_string(document_type) + " is not a document type");
  }
}

}  // namespace

std::string AlertTypeCondition(int32_t document_type) {
  const std::vector<int32_t> types = AlertTypesOf(document_type);
  if (types.empty()) return std::string();
  // A single type gives a bare equality with no parentheses; Quotation yields " AND ALERTTYPE =
  // 9".
  if (types.size() == 1) return " AND ALERTTYPE = " + std::to_string(types.front());
  // The parentheses stop the OR list from binding with whatever comes before the leading AND. For
  // example, CounterOffer yields " AND (ALERTTYPE = 7 OR ALERTTYPE = 17)".
  std::string condition = " AND (";
  for (size_t i = 0; i < types.size(); ++i) {
    if (i > 0) condition += " OR ";
    condition += "ALERTTYPE = " + std::to_string(types[i]);
  }
  return condition + ")";
}

std::vector<DefaultSubscription> DefaultsForRole(int32_t user_role) {
  std::vector<DefaultSubscription> defaults;
  // Each type becomes one entry carrying the same always flag, appended in list order, so the
  // result follows the order of the add calls.
  auto add = [&](std::initializer_list<int32_t> types, bool always) {
    for (int32_t type : types) defaults.push_back({type, always});
  };
  // Role numbers other than BUYER and SUPPLIER fall to default and yield an empty list, so
  // Complete adds nothing for them.
  switch (user_role) {
    case EUserRole::BUYER:
      // A buyer ends with all 28 types: the supplier-only ones (SentRFQ,
      // RFQReminder, CounterOffer, AuditReceived) always switched off.
      add({8, 1, 2, 3, 6, 9, 10, 13, 15, 11, 12, 14, 16, 17, 18, 19, 21, 25, 24, 23, 28, 26, 27},
          false);
      add({5, 4, 7}, true);
      add({20}, false);
      add({22}, true);
      break;
    case EUserRole::SUPPLIER:
      // The buyer-only types, switched off; the supplier's own choices of
      // the other eight stay as passed.
      add({1, 2, 3, 6, 9, 10, 13, 15, 11, 12, 14, 16, 17, 18, 19, 21, 25, 24, 23, 27}, true);
      break;
    default:
      break;
  }
  return defaults;
}

}  // namespace talvo::general
