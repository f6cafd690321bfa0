// Fixture of the attachment tests: a site whose installation folder is a
// scratch folder, the storage parameters a test chooses, and short ways to
// call TalvoGeneralMTS.Attachment and to look at the stores.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/components/component_host.h"
#include "foundation/framework/upload_form.h"
#include "foundation/values/dictionary.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_database.h"

namespace talvo::testing {

class AttachmentTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Configure({});
  }

  // The site's parameters (GLOBAL of the procurement product).
  void Configure(const std::map<std::string, std::string>& parameters) {
    std::string values;
    for (const auto& [key, value] : parameters) {
      values += "<value key=\"" + key + "\">" + value + "</value>";
    }
    database().WriteConfiguration("<installDir>" + Install().string() +
                                  "</installDir><application key=\"Pellam\"><section "
                                  "name=\"GLOBAL\">" +
                                  values + "</section></application>");
  }

  std::filesystem::path Install() const { return scratch_.path() / "install"; }
  const ScratchFolder& scratch() const { return scratch_; }

  Variant Call(const std::string& method, VariantList args) {
    return CallByName(GetComponent("TalvoGeneralMTS.Attachment"), method, std::move(args));
  }

  // Uploads `content` as the form's file from `client_path`; the new id.
  int32_t Upload(int32_t object_type, int32_t header, const std::string& client_path,
                 const std::string& content, int32_t line = 0, const std::string& type = "",
                 bool internal = false) {
    auto form = std::make_shared<framework::UploadForm>();
    form->AddFile("TXT_ATTACHFILE", client_path, content);
    if (!type.empty()) form->SetField("LST_ATTACHMENTTYPE", type);
    if (internal) form->SetField("CHK_INTERNAL", "on");
    framework::PostedUploadScope posted(form);
    Call("Upload", {Variant(object_type), Variant(header), Variant("ignored"), Variant(line)});
    const Variant newest = QueryValue("SELECT MAX(ATTACHMENTID) FROM ATTACHMENT");
    return newest.IsNull() ? 0 : newest.ToLong();
  }

  std::string StoredName(int32_t id) {
    return QueryValue("SELECT FILENAME FROM ATTACHMENT WHERE ATTACHMENTID=" + std::to_string(id))
        .ToString();
  }

  // Folder of an attachment below a store's root (the relative layout).
  static std::filesystem::path Below(const std::filesystem::path& root, const std::string& type,
                                     int32_t header, int32_t line, int32_t id) {
    return root / "Talvo" / "FILESTORAGE" / "USERDATA" / type / std::to_string(header) /
           std::to_string(line) / std::to_string(id);
  }
  std::filesystem::path Local(int32_t header, int32_t line, int32_t id) const {
    return Below(Install(), "Contract", header, line, id);
  }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  ScratchFolder scratch_;
};

}  // namespace talvo::testing
