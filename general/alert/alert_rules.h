// The fixed rules of alerts: which alert types exist, which alert types
// belong to a document type, and which subscriptions a role receives by
// default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvo::general {

constexpr int32_t kFirstAlertType = 1;
constexpr int32_t kLastAlertType = 28;

// Fails for a number that is no EAlertType.
int32_t CheckedAlertType(int32_t alert_type);

// The condition that restricts ALERT to the alert types of `document_type`
// (EDocumentType): " AND ALERTTYPE = 9" for quotations, " AND (ALERTTYPE =
// a OR ALERTTYPE = b ...)" for the types with several, empty for the
// document types without alert types of their own (None, RFD, RFI, RFI
// response).  Fails for a number that is no EDocumentType: an unknown type
// must not widen an expiry to every alert of the document identifier.
std::string AlertTypeCondition(int32_t document_type);

// One type a role's subscriptions are completed with, (0, 0): added when
// the caller did not choose it, or always (a caller's choice of it is
// refused as a duplicate).
struct DefaultSubscription {
  int32_t alert_type;
  bool always;
};
// The completion of EUserRole BUYER (2) and SUPPLIER (3), in the order the
// types are added; any other role adds nothing.
std::vector<DefaultSubscription> DefaultsForRole(int32_t user_role);

}  // namespace talvo::general
