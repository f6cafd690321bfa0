/*
 * Holds one posted form's fields and files keyed by upper-case name and saves a file into a
 * folder. The form a thread sees is kept in a thread-local pointer that PostedUploadScope sets and
 * restores, and CurrentUploadForm reads it for the registry. SaveFormFile names the file with
 * ClientFileName and writes it under a temporary name before renaming it into place.
 */
#include "foundation/framework/upload_form.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/errors/failure.h"
#include "foundation/framework/paths.h"
#include "foundation/values/text.h"

namespace talvo::framework {
namespace {

// Thread-local, so requests served on different threads each see their own form.
thread_local std::shared_ptr<UploadForm> posted_form;

// Bad file name or number: the classic number for a refused name.
constexpr int32_t kBadFileName = 52;

}  // namespace

// "C:\\docs\\a.txt" gives "a.txt"; "docs/" leaves an empty name and raises.
std::string ClientFileName(const std::string& client_path) {
  const size_t cut = client_path.find_last_of("/\\");
  std::string name = cut == std::string::npos ? client_path : client_path.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") {
    Raise(kBadFileName, "Bad file name or number: '" + client_path + "' names no file");
  }
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) {
      Raise(kBadFileName, "Bad file name or number: the file name holds a control character");
    }
  }
  return name;
}

void UploadForm::SetField(const std::string& name, const std::string& value) {
  fields_[UpperCase(name)] = value;
}

void UploadForm::AddFile(const std::string& name, const std::string& client_path,
                         std::string content) {
  // A file field also gets a plain field holding the client path, which is what GetFormField
  // returns for it.
  fields_[UpperCase(name)] = client_path;
  files_[UpperCase(name)] = File{client_path, std::move(content)};
}

std::string UploadForm::GetFormField(const std::string& name) const {
  auto found = fields_.find(UpperCase(name));
  return found == fields_.end() ? std::string() : found->second;
}

void UploadForm::SaveFormFile(const std::string& name, const std::string& folder) const {
  auto found = files_.find(UpperCase(name));
  if (found == files_.end()) {
    Raise(err::kInvalidProcedureCall, "The form field '" + name + "' holds no uploaded file");
  }
  const std::filesystem::path target =
      std::filesystem::path(NativePath(folder)) / ClientFileName(found->second.client_path);
  std::filesystem::path partial = target;
  // For "a.txt" and process 1234 the temporary file is "a.txt.part1234", in the same folder so the
  // rename stays on one filesystem.
  partial += ".part" + std::to_string(::getpid());
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(found->second.content.data(),
              static_cast<std::streamsize>(found->second.content.size()));
    out.flush();
    // The check follows flush, so buffered write failures are caught; the partial file is removed
    // before raising.
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      Raise(err::kPermissionDenied, "The uploaded file could not be written to '" + folder + "'");
    }
  }
  std::error_code error;
  // On POSIX systems an existing file of the target name is replaced.
  std::filesystem::rename(partial, target, error);
  if (error) {
    // The removal reuses the error code and its result is ignored; the failure raised next is
    // about the rename.
    std::filesystem::remove(partial, error);
    Raise(err::kPermissionDenied, "The uploaded file could not be stored in '" + folder + "'");
  }
}

const MethodTable& UploadForm::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<UploadForm>("GetFormField", 1, {"name"}, [](UploadForm& self, Arguments& a) {
      return Variant(self.GetFormField(a[0].ToString()));
    });
    t.Add<UploadForm>("SaveFormFile", 2, {"name", "folder"}, [](UploadForm& self, Arguments& a) {
      self.SaveFormFile(a[0].ToString(), a[1].ToString());
      return Variant();
    });
    return t;
  }();
  return table;
}

// The previous form is kept so nested scopes restore the outer form when they end.
PostedUploadScope::PostedUploadScope(std::shared_ptr<UploadForm> form)
    : previous_(std::move(posted_form)) {
  posted_form = std::move(form);
}

PostedUploadScope::~PostedUploadScope() {
  posted_form = std::move(previous_);
}

// With no form posted, each call returns a new empty form that is not stored, so fields set on it
// are lost by the next call.
std::shared_ptr<UploadForm> CurrentUploadForm() {
  return posted_form ? posted_form : std::make_shared<UploadForm>();
}

}  // namespace talvo::framework
