// Which component methods `talvo serve` lets a client call.
//
// Some components exist for the system itself: the configuration (it holds
// the database credentials and the access token), the log, the literal
// renderer, the membership and reference-check substitutes the components
// call internally, and the loaders of master data and rates, which replace
// stored records.  A client of the server has no business with them, so the
// server calls them only where the site allows it, in its configuration:
//
//   <section name="SERVE">
//     <value key="Callable">*, Talvo.MasterData, MerexCommon.Currency.SetRate</value>
//   </section>
//
// Entries are separated by commas, semicolons or white space and compared
// without regard to case: a component ("Talvo.MasterData": all its
// methods), one method ("MerexCommon.Currency.SetRate"), or "*" (every
// component that is not the system's own).  Without the key the list is
// "*".  Methods that answer credentials (the configuration's connection
// texts and values) are never served, whatever the list says.
//
// `talvo call` is the operator's own tool on the site's machine and calls
// everything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvo::app {

// The source of the refusal; with err::kPermissionDenied it answers 403.
constexpr const char* kCallablePolicySource = "talvo serve";

class CallablePolicy {
 public:
  // "*": every component but the system's own.
  CallablePolicy();
  // A list as the key Callable holds it.
  static CallablePolicy FromList(std::string_view list);
  // The site's list (SERVE/Callable), "*" without a configuration file or
  // without the key.
  static CallablePolicy ForSite();

  bool Allows(std::string_view prog_id, std::string_view method) const;
  // Fails with err::kPermissionDenied when the method may not be served.
  void Check(std::string_view prog_id, std::string_view method) const;

 private:
  bool all_public_ = true;
  std::vector<std::string> entries_;  // progids and progid.method
};

}  // namespace talvo::app
