// Which component methods `talvo serve` lets one client call.
//
// The default is the reviewed list of served_methods.h.  A site opens more,
// or a token is limited to less, with a list in its configuration:
//
//   <section name="SERVE">
//     <value key="Callable">*, Talvo.MasterData, TalvoUtility.FileSystem</value>
//     <value key="Callable.reporting">TalvoContract.Contract</value>
//   </section>
//
// Entries are separated by commas, semicolons or white space and compared
// without regard to case: "*" (the default list), a component (its served
// and refused methods; internal ones only by their full name), or one
// method ("MerexCommon.Currency.SetRate").  Without the key the list is
// "*"; a list without "*" serves only what it names.  Methods that answer
// credentials are never served, whatever the list says, and neither is a
// parameter whose name holds a secret.  Arguments that name files of the
// server must lie in the site's file store (caller_paths.h).
//
// `talvo call` is the operator's own tool on the site's machine and calls
// everything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/values/variant.h"

namespace talvo::app {

// The source of the refusal; with err::kPermissionDenied it answers 403.
constexpr const char* kCallablePolicySource = "talvo serve";

class CallablePolicy {
 public:
  // "*": the default list.
  CallablePolicy();
  // A list as the key Callable holds it.
  static CallablePolicy FromList(std::string_view list);

  bool Allows(std::string_view prog_id, std::string_view method) const;
  // Fails with err::kPermissionDenied when the method may not be served;
  // runs before the arguments are read.
  void Check(std::string_view prog_id, std::string_view method) const;
  // Fails with err::kPermissionDenied for arguments a client may not pass:
  // a secret parameter's name, a path outside the site's file store.
  void CheckArguments(std::string_view prog_id, std::string_view method,
                      const VariantList& args) const;

 private:
  bool default_list_ = true;
  std::vector<std::string> entries_;  // progids and progid.method
};

// Whether a parameter or key of this name holds a secret (a password, a
// token, a key): never answered over HTTP.
bool IsSecretName(std::string_view name);

}  // namespace talvo::app
