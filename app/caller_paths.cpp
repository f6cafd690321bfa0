/*
 * Checks that file arguments given over HTTP lie inside the site's file store or its mirror
 * folder. RequireInSiteFiles looks up the roots through the Merex.Configuration and
 * TalvoUtility.Parameter components on every call. RequireOne then tests each path against every
 * root.
 */
#include "app/caller_paths.h"

#include <filesystem>
#include <vector>

#include "app/callable_policy.h"
#include "foundation/components/component_host.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/paths.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

// The store below the installation folder, and the mirror folder when the
// site names one.
std::vector<fs::path> SiteFileRoots() {
  std::vector<fs::path> roots;
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  const std::string install = CallByName(configuration, "GetInstallDir", {}).ToString();
  roots.push_back(fs::path(framework::NativePath(install)) / framework::kProductFolder /
                  framework::kFileStoreFolder);
  ObjectPtr parameters = GetComponent("TalvoUtility.Parameter");
  const std::string mirror =
      CallByName(parameters, "GetParameter", {Variant("FILESTORAGEPATH")}).ToString();
  // A blank FILESTORAGEPATH adds no root, which leaves the store as the only one.
  if (!IsBlankText(mirror)) roots.emplace_back(framework::NativePath(mirror));
  return roots;
}

void RequireOne(const Variant& path, const std::vector<fs::path>& roots,
                const std::string& method) {
  if (path.IsEmpty() || path.IsNull() || path.IsMissing()) return;
  // A value that is not a string, or is an empty string, matches no root and is refused.
  const std::string text = path.IsString() ? path.ToString() : std::string();
  const fs::path native = framework::NativePath(text);
  for (const fs::path& root : roots) {
    if (!text.empty() && framework::IsInsideFolder(root, native)) return;
  }
  throw Failure(err::kPermissionDenied, kCallablePolicySource,
                "Permission denied: over HTTP, " + method +
                    " takes only files of the site's file store (Talvo/FILESTORAGE below the "
                    "installation folder, or the mirror folder FILESTORAGEPATH)");
}

}  // namespace

void RequireInSiteFiles(const Variant& value, const std::string& method) {
  // Returning here spares the component calls of SiteFileRoots when there is nothing to check.
  if (value.IsEmpty() || value.IsNull() || value.IsMissing()) return;
  const std::vector<fs::path> roots = SiteFileRoots();
  if (!value.IsArray()) return RequireOne(value, roots, method);
  // Each element is checked on its own; an element that is itself an array is not a string and is
  // refused.
  for (const Variant& path : value.AsArray().elements()) RequireOne(path, roots, method);
}

}  // namespace talvo::app
