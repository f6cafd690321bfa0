// Files a client of the server may name: only those of the site's file
// store (<installDir>/Talvo/FILESTORAGE) and of its mirror folder (the site
// parameter FILESTORAGEPATH, when set).  The components themselves take any
// path the operator gives them through `talvo call`; over HTTP the
// arguments that name files (served_methods.h) are checked here first.
#pragma once

#include <string>

#include "foundation/values/variant.h"

namespace talvo::app {

// Fails with err::kPermissionDenied unless `value` (a path, or an array of
// paths; Empty, Null and Missing name none) lies inside the site's file
// store or its mirror, with ".." and links resolved.  `method` names the
// call in the failure.
void RequireInSiteFiles(const Variant& value, const std::string& method);

}  // namespace talvo::app
