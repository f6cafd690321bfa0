// Shared general procedures: membership user objects and the texts of two
// enumerations.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/object.h"

namespace talvo {

// Loads the membership directory's user object for `user_id`, bound with
// the site's script account; no object (null) when the directory does not
// know the user.  Fails when the site configuration cannot be read.
ObjectPtr GetUserObject(const std::string& user_id);

// "APPLICATION" for 0, "USERDATA" for 1, empty otherwise.
std::string GetFileStorageString(int32_t file_storage);
// "RFQ" for 1, "Quotation" for 2, "Contract" for 6, empty otherwise.
std::string GetObjectTypeString(int32_t document_type);

}  // namespace talvo
