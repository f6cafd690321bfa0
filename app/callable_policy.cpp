#include "app/callable_policy.h"

#include <filesystem>

#include "foundation/errors/failure.h"
#include "foundation/framework/configuration.h"
#include "foundation/values/text.h"

namespace talvo::app {
namespace {

// Components that exist for the system itself: "*" leaves them out.
constexpr std::string_view kSystemComponents[] = {
    "Merex.Configuration",      "Merex.Log",
    "MerexLibrary.Utilities",   "MerexMembership.User",
    "Merex.ReferentialChecker", "Talvo.MasterData",
    "Talvo.I18NText",
    // The posted form of a request: filled by POST /upload only.
    "MerexLibrary.Upload",
};

// Methods of otherwise public components that replace stored records the
// system relies on.
constexpr std::string_view kSystemMethods[] = {
    "MerexCommon.Currency.SetRate",
    "NordeResponse.RFIResponse.SetResponse",
    // The tendering product's definitions and the routing they drive: a
    // page approves through TalvoContractMTS.Contract, never by moving a
    // route itself.
    "NordeWorkflow.MaintainWorkflow.SetApprover",
    "NordeWorkflow.MaintainWorkflow.DeleteApprover",
    "NordeWorkflow.MaintainWorkflow.RouteNext",
    "NordeWorkflow.MaintainWorkflow.DeleteRoutingInfo",
    "NordeCategory.Category.SetCategoryField",
    "NordeGeneralMTS.Period.SetPeriod",
    "NordeResponse.ResponseProcessor.UpdateCRTForApprovedContracts",
    // The ERP exchange and what it reads: a page exports through
    // TalvoContractMTS.Contract, never by handing the ERP a request itself.
    "NordeExchange.Out.ProcessRequest",
    "NordeExchange.Out.RecordActivity",
    "NordeGeneral.Plant.SetPlant",
    "NordeGeneral.Contact.SetContact",
    "NordeTemplate.Attribute.SetAttribute",
    "NordeTemplate.Attribute.SetDisplayName",
};

// Methods whose answer is a credential: never served.
constexpr std::string_view kNeverServed[] = {"Merex.Configuration.GetConnectionString",
                                             "Merex.Configuration.GetValue"};

std::string Qualified(std::string_view prog_id, std::string_view method) {
  return std::string(prog_id) + "." + std::string(method);
}

template <size_t N>
bool Listed(const std::string_view (&list)[N], std::string_view name) {
  for (std::string_view entry : list) {
    if (EqualsNoCase(entry, name)) return true;
  }
  return false;
}

bool IsSeparator(char c) {
  return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

CallablePolicy::CallablePolicy() = default;

CallablePolicy CallablePolicy::FromList(std::string_view list) {
  CallablePolicy policy;
  policy.all_public_ = false;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && IsSeparator(list[i])) ++i;
    size_t end = i;
    while (end < list.size() && !IsSeparator(list[end])) ++end;
    if (end == i) break;
    std::string_view entry = list.substr(i, end - i);
    if (entry == "*") {
      policy.all_public_ = true;
    } else {
      policy.entries_.emplace_back(entry);
    }
    i = end;
  }
  return policy;
}

CallablePolicy CallablePolicy::ForSite() {
  if (!std::filesystem::exists(framework::ConfigurationPath())) return CallablePolicy();
  framework::Configuration configuration;
  const Variant list = configuration.GetValue("SERVE", "Callable");
  if (list.IsEmpty()) return CallablePolicy();
  return FromList(list.ToString());
}

bool CallablePolicy::Allows(std::string_view prog_id, std::string_view method) const {
  const std::string qualified = Qualified(prog_id, method);
  if (Listed(kNeverServed, qualified)) return false;
  for (const std::string& entry : entries_) {
    if (EqualsNoCase(entry, prog_id) || EqualsNoCase(entry, qualified)) return true;
  }
  return all_public_ && !Listed(kSystemComponents, prog_id) && !Listed(kSystemMethods, qualified);
}

void CallablePolicy::Check(std::string_view prog_id, std::string_view method) const {
  if (Allows(prog_id, method)) return;
  const std::string qualified = Qualified(prog_id, method);
  if (Listed(kNeverServed, qualified)) {
    throw Failure(
        err::kPermissionDenied, kCallablePolicySource,
        "Permission denied: " + qualified + " answers credentials and is never called over HTTP");
  }
  throw Failure(err::kPermissionDenied, kCallablePolicySource,
                "Permission denied: " + qualified +
                    " is not callable over HTTP on this site (the site allows it with the key "
                    "Callable of section SERVE in its configuration)");
}

}  // namespace talvo::app
