// MerexLibrary.Upload: the fields and files of one posted upload form.
//
// A C++ caller builds the form (SetField, AddFile) and makes it the one the
// current thread handles with a PostedUploadScope; `talvo serve` does the
// same with the parts of a multipart POST /upload.  GetComponent
// ("MerexLibrary.Upload") then gives the thread's form (an empty one when
// none is posted), so a component reads the upload of the request it serves.
//
// By name: GetFormField(name) -> the field's text (for a file field the
// client-side path of the file), SaveFormFile(name, folder).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "foundation/components/component.h"

namespace talvo::framework {

class UploadForm : public Component {
 public:
  const MethodTable& Methods() const override;

  void SetField(const std::string& name, const std::string& value);
  // A file field: the path the client named and the file's bytes.
  void AddFile(const std::string& name, const std::string& client_path, std::string content);

  // Field names compare without regard to case; an absent field is "".
  std::string GetFormField(const std::string& name) const;
  // Writes the file of field `name` into `folder` under the last name of
  // its client path (cut at "/" and "\", so a client path never climbs out
  // of the folder): first to a temporary name, then renamed, so the folder
  // never holds a partly written file.  A field without a file, or a name
  // that is no file name ("", ".", "..", control characters), fails.
  void SaveFormFile(const std::string& name, const std::string& folder) const;

 private:
  struct File {
    std::string client_path;
    std::string content;
  };
  std::map<std::string, std::string> fields_;  // upper-case name -> value
  std::map<std::string, File> files_;
};

// The last name of a client-side path, cut at "/" and "\"; fails for "",
// "." and ".." and for names with control characters.
std::string ClientFileName(const std::string& client_path);

// Makes `form` the one this thread's GetComponent("MerexLibrary.Upload")
// gives until the scope ends.
class PostedUploadScope {
 public:
  explicit PostedUploadScope(std::shared_ptr<UploadForm> form);
  ~PostedUploadScope();
  PostedUploadScope(const PostedUploadScope&) = delete;
  PostedUploadScope& operator=(const PostedUploadScope&) = delete;

 private:
  std::shared_ptr<UploadForm> previous_;
};

// The thread's posted form, or a new empty one (for the registry).
std::shared_ptr<UploadForm> CurrentUploadForm();

}  // namespace talvo::framework
