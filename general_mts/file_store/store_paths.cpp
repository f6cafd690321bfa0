/*
 * Builds and checks the paths of attachment files. RelativeFolder composes an attachment's folder
 * text, and FolderBelow joins such text onto a store root piece by piece. RequireInside then
 * confirms that the joined path lies in that root. RequireFileName vets a single name before it is
 * appended. Every refusal raises kBadFileName.
 */
#include "general_mts/file_store/store_paths.h"

#include "foundation/components/general.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/paths.h"

namespace talvo::general_mts {
namespace {

constexpr int32_t kBadFileName = 52;
constexpr int32_t kUserData = 1;

bool HasControlCharacter(const std::string& text) {
  // Bytes are read unsigned so UTF-8 bytes of 0x80 and above pass. As signed char they would
  // compare below 0x20 and be refused.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::string RelativeFolder(const AttachmentPlace& place) {
  std::string folder = std::string(kProductFolder) + "/" + kFileStoreFolder + "/";
  folder += GetFileStorageString(kUserData) + "/";
  folder += GetObjectTypeString(place.object_type) + "/";
  folder += std::to_string(place.header) + "/";
  folder += (place.line < 1 ? std::string("0") : std::to_string(place.line)) + "/";
  folder += std::to_string(place.attachment) + "/";
  return folder;
}

const std::string& RequireFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\") != std::string::npos || HasControlCharacter(name)) {
    Raise(kBadFileName, "Bad file name or number: '" + name + "' is no file name");
  }
  return name;
}

std::string UploadedPart(const std::string& stored_name) {
  const size_t cut = stored_name.find('_');
  // Only the first underscore splits: "17_a_b.pdf" gives "a_b.pdf", and "_" gives an empty name.
  return cut == std::string::npos ? stored_name : stored_name.substr(cut + 1);
}

void RequireInside(const std::filesystem::path& root, const std::filesystem::path& path) {
  if (!framework::IsInsideFolder(root, path) || HasControlCharacter(path.string())) {
    Raise(kBadFileName, "Bad file name or number: '" + path.string() +
                            "' does not lie in the attachment store '" + root.string() + "'");
  }
}

std::filesystem::path FolderBelow(const std::filesystem::path& root, const std::string& relative) {
  std::filesystem::path folder = root;
  std::string rest = relative;
  size_t start = 0;
  // E.g. "/a//b/" yields root/a/b. A leading or doubled separator only produces empty pieces, and
  // these are skipped.
  while (start < rest.size()) {
    size_t end = rest.find_first_of("/\\", start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    // Empty pieces (an object type without text) are skipped: the folder is
    // the same on every store.
    if (!part.empty()) {
      if (part == "." || part == ".." || HasControlCharacter(part)) {
        Raise(kBadFileName, "Bad file name or number: '" + relative + "' climbs out of the store");
      }
      folder /= part;
    }
    // Moves past the separator. After the last piece, start becomes size + 1 and the loop ends.
    start = end + 1;
  }
  // The joined path is checked as a whole after the checks on each piece.
  RequireInside(root, folder);
  return folder;
}

}  // namespace talvo::general_mts
