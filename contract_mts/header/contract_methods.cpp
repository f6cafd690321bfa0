// The by-name interface of TalvoContractMTS.Contract.
#include "contract_mts/header/contract.h"

namespace talvo::contract_mts {

// The table is built once, by the lambda that initializes this function-local static; C++ runs
// that initialization a single time even when first calls race, and every Contract returns the
// same table.
const MethodTable& Contract::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Contract>("ExportContractToERP", 2, {ByRef("input"), ByRef("errors")},
                    [](Contract& self, Arguments& a) {
                      // errors is bound to the argument slot itself, so the dictionary
                      // ExportContractToERP assigns there when the caller passed none reaches the
                      // caller.
                      Variant& errors = a[1];
                      return Variant(self.ExportContractToERP(a[0].AsDictionary(), errors));
                    });
    t.Add<Contract>("CreateContractHeader", 1, {ByRef("values")}, [](Contract& self, Arguments& a) {
      return Variant(self.CreateContractHeader(a[0].AsDictionary()));
    });
    t.Add<Contract>("UpdateContractHeader", 2, {"headerId", ByRef("values")},
                    [](Contract& self, Arguments& a) {
                      // UpdateContractHeader returns nothing, so the entry answers an Empty
                      // Variant.
                      self.UpdateContractHeader(a[0].ToLong(), a[1].AsDictionary());
                      return Variant();
                    });
    t.Add<Contract>("DeleteHeader", 1, {"headerIds", ByRef("errorDocuments")},
                    [](Contract& self, Arguments& a) { return self.DeleteHeader(a[0], a[1]); });
    t.Add<Contract>("CopyContract", 2, {"headerId", "headerValues"},
                    [](Contract& self, Arguments& a) {
                      return Variant(self.CopyContract(a[0].ToLong(), a[1].AsDictionary()));
                    });
    t.Add<Contract>("CreateContractFromQuotation", 2, {"origin", "input", ByRef("errors")},
                    [](Contract& self, Arguments& a) {
                      return Variant(self.CreateContractFromQuotation(a[0].ToLong(),
                                                                      a[1].AsDictionary(), a[2]));
                    });
    // Internal to the deliverable's workflow; callable by name for tools.
    t.Add<Contract>("GetTotalLineAmount", 1, {"headerId"}, [](Contract& self, Arguments& a) {
      return Variant(self.GetTotalLineAmount(a[0].ToLong()));
    });
    // The same table is handed to AddStatusMethods before the remaining entries are added to it.
    AddStatusMethods(t);
    t.Add<Contract>("GetI18NText", 2, {"labelCode", "locale"}, [](Contract& self, Arguments& a) {
      // The locale arrives as a Variant and is narrowed with ToLong.
      return Variant(self.GetI18NText(a[0].ToString(), a[1].ToLong()));
    });
    t.Add<Contract>("InsertContractResult", 2, {"input", "results"},
                    [](Contract& self, Arguments& a) {
                      // Both arguments must convert to dictionaries; the entry answers an Empty
                      // Variant.
                      self.InsertContractResult(a[0].AsDictionary(), a[1].AsDictionary());
                      return Variant();
                    });
    return t;
  }();
  return table;
}

}  // namespace talvo::contract_mts
