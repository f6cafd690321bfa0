// File work in a folder tree of the server's file system (the local store
// and a mirror below a folder alike).
//
// A file is always written to a temporary name in its destination folder
// and renamed when complete, so that a reader (and SyncFile, which trusts a
// file that is present) never sees a partly written one.
#pragma once

#include <filesystem>

namespace talvo::general_mts {

// Creates the folder and every missing folder above it.
void EnsureFolder(const std::filesystem::path& folder);
// Copies `source` over `destination` through a temporary file; a missing
// source fails ("File not found").
void CopyFileSafely(const std::filesystem::path& source, const std::filesystem::path& destination);
// Removes the folder with everything in it; a missing folder is no failure.
void RemoveFolder(const std::filesystem::path& folder);
// A name in `folder` no other writer uses, for a file being written.
std::filesystem::path PartialName(const std::filesystem::path& destination);

}  // namespace talvo::general_mts
