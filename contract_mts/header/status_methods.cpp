// The by-name entries of the header status workflow.
#include "contract_mts/header/contract.h"
#include "contract_mts/header/status_workflow.h"
#include "contract_mts/line/line_values.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_mts {
namespace {

using Args = Arguments;

// Null or Empty becomes empty text and anything else is converted with ToString, so the Contract
// methods always receive a std::string user.
std::string UserArgument(const Variant& user) {
  return user.IsNull() || user.IsEmpty() ? std::string() : user.ToString();
}

// A missing or Empty argument yields a null ConnectionPtr. Any other value goes through
// ConnectionArgument.
db::ConnectionPtr OptionalConnection(const Variant& connection) {
  return connection.IsMissing() || connection.IsEmpty() ? db::ConnectionPtr()
                                                        : ConnectionArgument(connection);
}

}  // namespace

// Each entry gives its name, a count, its argument names and an adapter lambda. ByRef marks
// arguments the method writes back for the caller. ChangeHeaderStatus lists three names against a
// count of 2, and its third, the connection, may be left out through OptionalConnection.
void AddStatusMethods(MethodTable& t) {
  t.Add<Contract>("SubmitContract", 1, {"headerId"}, [](Contract& self, Args& a) {
    // Only one header id is accepted here. Void methods answer with an empty Variant.
    self.SubmitContract(a[0].ToLong());
    return Variant();
  });
  t.Add<Contract>("ApproveContract", 4,
                  {"headerIds", "userId", "isUserSupplier", ByRef("errorDocuments")},
                  [](Contract& self, Args& a) {
                    // The header ids go on as a Variant, a single id or an array, and Decide
                    // resolves them with HeaderIds. errorDocuments is by reference so that
                    // Decide's report reaches the caller.
                    return self.ApproveContract(a[0], UserArgument(a[1]), a[2].ToBool(), a[3]);
                  });
  t.Add<Contract>("RejectContract", 4,
                  {"headerIds", "userId", "isUserSupplier", ByRef("errorDocuments")},
                  [](Contract& self, Args& a) {
                    return self.RejectContract(a[0], UserArgument(a[1]), a[2].ToBool(), a[3]);
                  });
  t.Add<Contract>("ResetContract", 2, {"headerIds", ByRef("errorDocuments")},
                  [](Contract& self, Args& a) { return self.ResetContract(a[0], a[1]); });
  t.Add<Contract>("TerminateContract", 2, {"headerIds", ByRef("errorDocuments")},
                  [](Contract& self, Args& a) { return self.TerminateContract(a[0], a[1]); });
  t.Add<Contract>("ActivateContract", 2, {"headerId", ByRef("errorDocuments")},
                  [](Contract& self, Args& a) {
                    // Takes a single id, converted with ToLong, unlike the batch entries above.
                    self.ActivateContract(a[0].ToLong(), a[1]);
                    return Variant();
                  });
  t.Add<Contract>("ChangeHeaderStatus", 2,
                  {"headerIds", "headerStatus", ConnectionRef("connection")},
                  [](Contract& self, Args& a) {
                    self.ChangeHeaderStatus(a[0], a[1].ToLong(), OptionalConnection(a[2]));
                    return Variant();
                  });
  // Internal to the deliverable; callable by name for tools.
  t.Add<Contract>("UpdateCostReductionForContracts", 1, {"headers"}, [](Contract& self, Args& a) {
    // The argument must be a dictionary keyed by header id whose values are [category, currency]
    // pairs, as ApproveRouted and SubmitContract build it.
    self.UpdateCostReductionForContracts(a[0].AsDictionary());
    return Variant();
  });
  t.Add<Contract>(
      "ValidateCtrForRouting", 3, {"headerIds", "userId", ByRef("others")},
      [](Contract& self, Args& a) {
        // HeaderIds refuses an empty batch before the workflow is asked. The allowed ids go back
        // to the caller as an id array.
        return IdArray(self.ValidateCtrForRouting(HeaderIds(a[0]), UserArgument(a[1]), a[2]));
      });
  t.Add<Contract>("GetBuyers", 1, {"headerIds"},
                  [](Contract& self, Args& a) { return Variant(self.GetBuyers(HeaderIds(a[0]))); });
}

}  // namespace talvo::contract_mts
