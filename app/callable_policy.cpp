/*
 * Decides per method whether a token's list lets a client call it, and refuses with a permission
 * failure when it does not. Allows combines the method's default exposure from served_methods.h
 * with the list's entries. Check and CheckArguments throw a Failure whose source is
 * kCallablePolicySource, which is what CurrentFailureKind turns into Forbidden and so into a 403.
 */
#include "app/callable_policy.h"

#include "app/caller_paths.h"
#include "app/serve_section.h"
#include "app/served_methods.h"
#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo::app {
namespace {

std::string Qualified(std::string_view prog_id, std::string_view method) {
  return std::string(prog_id) + "." + std::string(method);
}

[[noreturn]] void Refuse(const std::string& why) {
  throw Failure(err::kPermissionDenied, kCallablePolicySource, "Permission denied: " + why);
}

bool Contains(std::string_view text, std::string_view part) {
  // Only `text` is upper-cased, so `part` must be passed in upper case.
  return UpperCase(std::string(text)).find(part) != std::string::npos;
}

}  // namespace

bool IsSecretName(std::string_view name) {
  for (std::string_view part : {"PASSWORD", "PASSWD", "PWD", "SECRET", "TOKEN", "CREDENTIAL"}) {
    if (Contains(name, part)) return true;
  }
  // API_KEY, PRIVATEKEY, ... but not KEYWORDS.
  return name.size() >= 3 && EqualsNoCase(name.substr(name.size() - 3), "KEY");
}

CallablePolicy::CallablePolicy() = default;

CallablePolicy CallablePolicy::FromList(std::string_view list) {
  CallablePolicy policy;
  // A list from the configuration serves only what it names unless it holds "*"; an empty list
  // serves nothing.
  policy.default_list_ = false;
  for (std::string& entry : ListEntries(list)) {
    if (entry == "*") {
      policy.default_list_ = true;
    } else {
      policy.entries_.push_back(std::move(entry));
    }
  }
  return policy;
}

bool CallablePolicy::Allows(std::string_view prog_id, std::string_view method) const {
  const Exposure exposure = DefaultExposure(prog_id, method);
  // Never beats every entry, even one that names the method in full.
  if (exposure == Exposure::Never) return false;
  const std::string qualified = Qualified(prog_id, method);
  for (const std::string& entry : entries_) {
    // A full name opens any method short of Never, and a bare progid opens every method except
    // internal ones. "*" adds only the served ones.
    if (EqualsNoCase(entry, qualified)) return true;
    if (EqualsNoCase(entry, prog_id) && exposure != Exposure::Internal) return true;
  }
  return default_list_ && exposure == Exposure::Served;
}

void CallablePolicy::Check(std::string_view prog_id, std::string_view method) const {
  if (Allows(prog_id, method)) return;
  const std::string qualified = Qualified(prog_id, method);
  // Refuse never returns, so no case falls into the next.
  switch (DefaultExposure(prog_id, method)) {
    case Exposure::Never:
      Refuse(qualified + " answers credentials and is never called over HTTP");
    case Exposure::Internal:
      Refuse(qualified +
             " is internal to its component and not callable over HTTP on this site (a site "
             "opens it by its full name in the key Callable of section SERVE)");
    default:
      Refuse(qualified +
             " is not callable over HTTP on this site (the site allows it with the key "
             "Callable of section SERVE in its configuration)");
  }
}

void CallablePolicy::CheckArguments(std::string_view prog_id, std::string_view method,
                                    const VariantList& args) const {
  // Only the first argument is checked, and only when it is a string.
  if (ReadsParameterByName(prog_id, method) && !args.empty() && args[0].IsString() &&
      IsSecretName(args[0].ToString())) {
    Refuse("the parameter " + args[0].ToString() + " holds a secret and is never read over HTTP");
  }
  if (const PathArguments* paths = PathArgumentsOf(prog_id, method)) {
    for (size_t index : paths->indexes) {
      // An index past the end points at an omitted optional argument and is skipped.
      if (index < args.size()) RequireInSiteFiles(args[index], Qualified(prog_id, method));
    }
  }
}

}  // namespace talvo::app
