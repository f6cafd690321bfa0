// Where an attachment's file lies in each store.
//
// Every attachment has a folder of its own, the same relative folder in the
// local store (below the site's installation folder), in a mirror folder and
// on an FTP server:
//   Talvo/FILESTORAGE/USERDATA/<object type text>/<header>/<line or 0>/<id>/
// The folder holds the attachment's one file under its stored name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/framework/paths.h"

namespace talvo::general_mts {

// The file store's folder below the product folder, the same in every store.
using framework::kFileStoreFolder;
using framework::kProductFolder;

struct AttachmentPlace {
  int32_t object_type = 0;
  int32_t header = 0;
  int32_t attachment = 0;
  int32_t line = 0;  // < 1: a header-level attachment (folder "0")
};

// The relative folder with "/" separators, ending with "/".
std::string RelativeFolder(const AttachmentPlace& place);

// `relative` (a relative folder as above) below `root`, refused unless the
// result lies inside `root` (no "..", no absolute part, no control
// characters along it).
std::filesystem::path FolderBelow(const std::filesystem::path& root, const std::string& relative);

// Fails unless `path`, with its links resolved, lies inside `root`.
void RequireInside(const std::filesystem::path& root, const std::filesystem::path& path);

// A stored or uploaded file name: one name, not "", "." or "..", without
// separators or control characters.
const std::string& RequireFileName(const std::string& name);

// The uploaded part of a stored name: what follows the first "_" (the
// whole name when it has none).
std::string UploadedPart(const std::string& stored_name);

}  // namespace talvo::general_mts
