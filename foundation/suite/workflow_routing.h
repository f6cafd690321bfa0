// The routing state the workflow substitutes keep in NORDEROUTING (schema
// version 12): the steps of each document, the users of each step, and
// which step is pending now.  Both workflow components work on it through
// GetTalvoConnection, so inside a transaction they see and change the
// transaction's own rows, and a rolled-back approval leaves it as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/data_access/connection.h"

namespace talvo::suite::routing {

enum StepStatus : int32_t { kPending = 0, kApproved = 1, kRejected = 2, kWithdrawn = 3 };

// One step of a document's route: its users act for it, any one of them.
struct Step {
  std::vector<std::string> users;
  bool supplier = false;
};

// "DOCUMENTTYPE = 2 AND DOCUMENTID = 7".
std::string OfDocument(int32_t document_type, int32_t document_id);

// Replaces the route of a document with `steps` (numbered from 1, all
// pending); an empty list leaves the document without a route.
void WriteRoute(db::Connection& connection, int32_t document_type, int32_t document_id,
                const std::vector<Step>& steps);

// The pending step that comes first: 0 when none is pending.
int32_t CurrentStep(db::Connection& connection, int32_t document_type, int32_t document_id);

// The users of a step and whether it is the supplier's.
Step ReadStep(db::Connection& connection, int32_t document_type, int32_t document_id,
              int32_t step_no);

// Whether `user` (compared without regard to case) acts for the pending
// step of the document.
bool IsCurrentRouter(db::Connection& connection, int32_t document_type, int32_t document_id,
                     const std::string& user);

}  // namespace talvo::suite::routing
