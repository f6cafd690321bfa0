// TalvoContractSIL.Contract: the contract operations of the supplier-side
// pages.  Each method creates the component that does the work, passes its
// arguments on and hands the answer back: reading through
// TalvoContract.Contract, approving and rejecting through
// TalvoContractMTS.Contract always as a supplier's action.
//
// Registered as not supporting transactions: it casts no vote, and each
// approval or rejection runs in a transaction of its own that the
// maintenance component's vote commits or rolls back.
#pragma once

#include "foundation/components/component.h"

namespace talvo::contract_sil {

class Contract : public Component {
 public:
  const MethodTable& Methods() const override;

  // Calls `method` of `prog_id` with `args` (trailing left-out arguments
  // stay left out) under the failure frame of `source`; by-reference
  // arguments come back in `args`.
  Variant Forward(const char* source, const char* prog_id, const char* method, VariantList& args);
};

}  // namespace talvo::contract_sil
