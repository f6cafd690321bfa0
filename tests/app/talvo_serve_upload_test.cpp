// POST /upload of `talvo serve`: a multipart upload becomes an attachment
// with its file in the site's store, inside the server's body limit.
#include <gtest/gtest.h>

#include <filesystem>

#include <httplib.h>

#include "app/json_codec.h"
#include "tests/support/talvo_server.h"

namespace talvo::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, initialised by `talvo init`, and a server with a 65536-byte body
// limit.
class TalvoServeUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    // Waits for init to finish with 0, so the server starts on an initialised folder.
    TalvoProcess init({"init"}, folder_.path().string());
    ASSERT_EQ(init.Wait().exit_code, 0);
    server_ = std::make_unique<BackgroundServer>(folder_,
                                                 std::vector<std::string>{"--max-body", "65536"});
  }

  // Sends the items as a multipart form that httplib builds.
  httplib::Result Upload(httplib::MultipartFormDataItems items) {
    return server_->Client().Post("/upload", items);
  }

  // The folder for header 12 holds one subfolder per attachment, named by its id, as the tests
  // below expect.
  fs::path HeaderFolder(int header) const {
    return folder_.path() / "Talvo" / "FILESTORAGE" / "USERDATA" / "Contract" /
           std::to_string(header) / "0";
  }

  ScratchFolder folder_;
  std::unique_ptr<BackgroundServer> server_;
};

TEST_F(TalvoServeUpload, StoresTheFileUnderItsLastNameInTheSitesStore) {
  std::string bytes;
  // Uses all 256 byte values, so only a byte-for-byte copy can pass the comparison.
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  // The file part's name is a Windows path containing "..". Only its last name, "offer.pdf", must
  // appear in the stored file's name.
  auto answer = Upload({{"objectType", "6", "", ""},
                        {"headerId", "12", "", ""},
                        {"LST_ATTACHMENTTYPE", "SPEC", "", ""},
                        {"TXT_ATTACHFILE", bytes, "C:\\docs\\..\\offer.pdf", "application/pdf"}});
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  // One attachment folder holding "<id>_offer.pdf" with the posted bytes.
  std::vector<fs::path> folders(fs::directory_iterator(HeaderFolder(12)), fs::directory_iterator());
  ASSERT_EQ(folders.size(), 1u);
  const std::string id = folders[0].filename().string();
  EXPECT_EQ(ReadWholeFile((folders[0] / (id + "_offer.pdf")).string()), bytes);

  // The listing answers it through /call.
  auto listed = server_->Client().Post(
      "/call",
      R"({"progid":"TalvoGeneralMTS.Attachment","method":"GetAttachmentCount","args":[6,12]})",
      "application/json");
  ASSERT_TRUE(listed);
  EXPECT_EQ(json::ParseDocument(listed->body)["result"], 1) << listed->body;
}

TEST_F(TalvoServeUpload, RefusesFormsWithoutTheirPartsOrOverTheLimit) {
  // A missing headerId is refused with 400. A missing file part is refused with 422 and the
  // mandatory-document message.
  auto no_header = Upload({{"objectType", "6", "", ""}, {"TXT_ATTACHFILE", "x", "x.txt", ""}});
  ASSERT_TRUE(no_header);
  EXPECT_EQ(no_header->status, 400) << no_header->body;
  auto no_file = Upload({{"objectType", "6", "", ""}, {"headerId", "3", "", ""}});
  ASSERT_TRUE(no_file);
  EXPECT_EQ(no_file->status, 422) << no_file->body;
  EXPECT_NE(no_file->body.find("Attachment Document is Mandatory"), std::string::npos);
  // A 70000-byte file exceeds the 65536-byte limit, so the server answers 413 and never creates
  // header 3's folder.
  auto too_large = Upload({{"objectType", "6", "", ""},
                           {"headerId", "3", "", ""},
                           {"TXT_ATTACHFILE", std::string(70000, 'x'), "big.bin", ""}});
  ASSERT_TRUE(too_large);
  EXPECT_EQ(too_large->status, 413);
  EXPECT_FALSE(fs::exists(HeaderFolder(3)));
}

}  // namespace
}  // namespace talvo::testing
