// The by-name interface of TalvoContractMTS.Contract.
#include "contract_mts/header/contract.h"

namespace talvo::contract_mts {

const MethodTable& Contract::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Contract>("CreateContractHeader", 1, {ByRef("values")}, [](Contract& self, Arguments& a) {
      return Variant(self.CreateContractHeader(a[0].AsDictionary()));
    });
    t.Add<Contract>("UpdateContractHeader", 2, {"headerId", ByRef("values")},
                    [](Contract& self, Arguments& a) {
                      self.UpdateContractHeader(a[0].ToLong(), a[1].AsDictionary());
                      return Variant();
                    });
    // Internal to the deliverable's workflow; callable by name for tools.
    t.Add<Contract>("GetTotalLineAmount", 1, {"headerId"}, [](Contract& self, Arguments& a) {
      return Variant(self.GetTotalLineAmount(a[0].ToLong()));
    });
    AddStatusMethods(t);
    return t;
  }();
  return table;
}

}  // namespace talvo::contract_mts
