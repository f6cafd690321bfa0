/*
 * Maps each by-name method of TalvoContractSIL.Contract to an adapter that forwards the call to
 * another component. Reader adapters copy a fixed count of arguments and pass them to the query
 * component. Decision adapters rebuild the list for the maintenance component and copy the error
 * documents back to the caller. Both go through Forward, which drops trailing left-out arguments,
 * creates the target in the caller's context and invokes it under the guard.
 */
#include "contract_sil/contract.h"

#include "foundation/components/component_host.h"

namespace talvo::contract_sil {
namespace {

constexpr const char* kQuery = "TalvoContract.Contract";
constexpr const char* kMaintenance = "TalvoContractMTS.Contract";

using Args = Arguments;

// Forwards a reading method: the arguments as given, in their order.
MethodTable::Adapter Reader(const char* source, const char* method, int count) {
  // The list is a copy, so nothing the query method changes reaches the caller; count may exceed
  // the required count, and the extra slots then arrive as Missing.
  return [=](Object& object, Args& a) {
    VariantList args;
    for (int i = 0; i < count; ++i) args.push_back(a[i]);
    return static_cast<Contract&>(object).Forward(source, kQuery, method, args);
  };
}

// Approval and rejection: the workflow's supplier flag is always true, and
// the error documents come back into the caller's variable.
MethodTable::Adapter Decision(const char* source, const char* method) {
  return [=](Object& object, Args& a) {
    // Inserts true as the third argument, so the caller's third argument (the error documents)
    // becomes the target's fourth.
    VariantList args{a[0], a[1], Variant(true), a[2]};
    const Variant result =
        static_cast<Contract&>(object).Forward(source, kMaintenance, method, args);
    // Without this copy the caller's by-reference variable would keep its old value.
    a[2] = args[3];
    return result;
  };
}

}  // namespace

Variant Contract::Forward(const char* source, const char* prog_id, const char* method,
                          VariantList& args) {
  return Guard(source, [&] {
    while (!args.empty() && args.back().IsMissing()) args.pop_back();
    ObjectPtr target = GetComponent(prog_id);
    return target->Invoke(method, args);
  });
}

const MethodTable& Contract::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Contract>(
        "GetAllLinesFromHeader", 2, {"headerId", "fieldNames"},
        Reader("TalvoContractSIL.Contract.GetAllLinesFromHeader", "GetAllLinesFromHeader", 2));
    t.Add<Contract>("GetContractHeaderDetails", 1, {"headerId", "fieldNames"},
                    Reader("TalvoContractSIL.Contract.GetContractHeaderDetails",
                           "GetContractHeaderDetails", 2));
    t.Add<Contract>(
        "GetContractLineDetails", 2, {"headerId", "lineId", "fieldNames"},
        Reader("TalvoContractSIL.Contract.GetContractLineDetails", "GetContractLineDetails", 3));
    t.Add<Contract>("GetPriceDiscountBreakups", 3, {"headerId", "lineId", "breakupKind"},
                    Reader("TalvoContractSIL.Contract.GetPriceDiscountBreakups",
                           "GetPriceDiscountBreakups", 3));
    t.Add<Contract>(
        "GetContractUserData", 2, {"headerId", "lineId", "attributeCode"},
        Reader("TalvoContractSIL.Contract.GetContractUserData", "GetContractUserData", 3));
    t.Add<Contract>("ApproveContract", 3, {"headerIds", "userId", ByRef("errorDocuments")},
                    Decision("TalvoContractSIL.Contract.ApproveContract", "ApproveContract"));
    t.Add<Contract>("RejectContract", 3, {"headerIds", "userId", ByRef("errorDocuments")},
                    Decision("TalvoContractSIL.Contract.RejectContract", "RejectContract"));
    t.Add<Contract>("GetContractDeliverySchedule", 1, {"headerId", "lineId"},
                    Reader("TalvoContractSIL.Contract.GetContractDeliverySchedule",
                           "GetContractDeliverySchedule", 2));
    return t;
  }();
  return table;
}

}  // namespace talvo::contract_sil
