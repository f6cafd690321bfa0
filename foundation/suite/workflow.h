// The tendering product's workflow, as far as contracts use it.
//
// NordeWorkflow.MaintainWorkflow routes documents: on creation it lays out
// the route from the approver chain of the document's workflow group
// (NORDEAPPROVER) and the supplier's users, on each approval or rejection
// it records the current step's outcome.  NordeWorkflow.Workflow answers
// who may act now and whether approvers remain.  A site defines the chains
// with SetApprover, e.g.
//
//   talvo call NordeWorkflow.MaintainWorkflow SetApprover '"CAPEX"' 1 '"anna"' 0
//   talvo call NordeWorkflow.MaintainWorkflow SetApprover '"CAPEX"' 2 '"bert"' 50000
//
// (bert approves only documents of 50000 or more).  Both are plain
// components: they work in their caller's transaction.
#pragma once

#include "foundation/components/component.h"
#include "foundation/values/dictionary.h"

namespace talvo::suite {

class MaintainWorkflow : public Component {
 public:
  const MethodTable& Methods() const override;

  // Entry type 6 (DocumentCreation): replaces the document's route with the
  // approvers of routing("WORKFLOWGROUPCODE") whose threshold the
  // routing("APPROVALAMOUNT") reaches, in sequence, and, when
  // routing("SUPPLIERAPPROVAL") is true, one step of the users of
  // routing("SUPPLIERID") before them (routing("SUPPAPPRFIRST") true) or
  // after them; sets routing("ROUTEDFORAPPROVAL") to whether any step
  // awaits.  Entry type 5 (ContractApproval): `user` acts for the pending
  // step, approving (routing("APPROVAL") true) or rejecting it; a
  // rejection withdraws the steps after it.  routing("SUPPLIERACTION")
  // must match the step: a supplier acts only for the supplier's step.
  void RouteNext(const std::string& user, int32_t document_id, const DictionaryPtr& routing,
                 int32_t document_type, int32_t entry_type, const Variant& notify);
  // Removes the document's route.
  void DeleteRoutingInfo(int32_t document_type, int32_t document_id);

  // The approver of a workflow group at a place of its chain, replacing the
  // one there; `minimum_amount` blank: every amount.
  void SetApprover(const std::string& group_code, int32_t sequence_no, const std::string& user,
                   const Variant& minimum_amount);
  void DeleteApprover(const std::string& group_code, int32_t sequence_no);
};

class Workflow : public Component {
 public:
  const MethodTable& Methods() const override;

  // The documents of `document_ids` whose pending step `user` acts for (an
  // array, Empty when none); every other one is added to `others` as a key.
  Variant IsUserCurrentRouterMultipleDocuments(const Variant& document_ids, int32_t document_type,
                                               const std::string& user, int32_t entry_type,
                                               Variant& others);
  // Whether a step of the document is still pending.
  bool MoreRoutersLeftForOperation(int32_t document_id, int32_t document_type, int32_t entry_type);
  // The route of a document, one dictionary per step and user (STEPNO,
  // USERID, SUPPLIERSTEP, STEPSTATUS, ACTEDBY, ACTEDON), in step order; an
  // array, Empty when the document has no route.
  Variant GetRouting(int32_t document_type, int32_t document_id);
};

}  // namespace talvo::suite
