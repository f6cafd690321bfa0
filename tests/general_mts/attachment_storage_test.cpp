// The attachment life cycle in each storage mode: the local store only, a
// mirror below a folder, and FTP servers on loopback (passive, active, and
// one whose login starts below the root).  Every file keeps its exact bytes
// in every store, and the stores agree with the rows afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "foundation/errors/failure.h"
#include "tests/support/attachment_fixture.h"
#include "tests/support/ftp_server.h"
#include "tests/support/needs.h"

namespace talvo::testing {
namespace {

namespace fs = std::filesystem;

// The object type passed to every Upload and Call; Local and Central build their folders under
// "Contract", so this must be the object type that the component files there.
constexpr int32_t kContract = 6;

// Each value is one instantiation of the parameterized suite, chosen in SetUp by the storage
// settings and, for the FTP values, by the server it starts.
enum class Mode { Local, Mirror, FtpPassive, FtpActive, FtpLoginBelowRoot };

// Supplies the suffix of each instantiated test name, so every returned name must be distinct and
// made only of letters, digits or underscores.
std::string ModeName(Mode mode) {
  switch (mode) {
    case Mode::Local:
      return "Local";
    case Mode::Mirror:
      return "Mirror";
    case Mode::FtpPassive:
      return "FtpPassive";
    case Mode::FtpActive:
      return "FtpActive";
    case Mode::FtpLoginBelowRoot:
      return "FtpLoginBelowRoot";
  }
  return "";
}

bool IsFtp(Mode mode) {
  return mode == Mode::FtpPassive || mode == Mode::FtpActive || mode == Mode::FtpLoginBelowRoot;
}

// Returns 3 × 256 + 4 = 772 bytes: every byte value three times, including NUL, then mixed CR/LF
// pairs. Any text-mode translation or truncation at a zero byte changes the content and fails the
// comparisons.
std::string EveryByte() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  }
  bytes += "\r\n\n\r";
  return bytes;
}

class AttachmentStorageTest : public AttachmentTest, public ::testing::WithParamInterface<Mode> {
 protected:
  // The central folder is created in every mode, Local included, so the existence checks after
  // deletion can run unchanged in all five modes.
  void SetUp() override {
    AttachmentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    central_ = scratch().path() / "central";
    fs::create_directories(central_);
    const Mode mode = GetParam();
    if (mode == Mode::Local) {
      Configure({{"CENTRALFILESTORAGE", "1"}});
    } else if (mode == Mode::Mirror) {
      // The mirror path is given with a trailing slash, and the mirror's files are expected below
      // it in the same layout as the local store.
      Configure({{"CENTRALFILESTORAGE", "2"}, {"FILESTORAGEPATH", central_.string() + "/"}});
    } else {
      // Only the FTP modes depend on the loopback server. The check comes before a server is
      // started.
      TALVO_NEEDS(FtpServer::Unavailable());
      server_.emplace(central_.string(), "talvo", "s3cret pass",
                      mode == Mode::FtpLoginBelowRoot ? "home/talvo" : "");
      ASSERT_TRUE(server_->ready()) << "the FTP server did not start";
      // FTP_PASSIVE is "0" only for FtpActive. FtpLoginBelowRoot also runs passive, so it differs
      // from FtpPassive only in where the login starts.
      Configure({{"CENTRALFILESTORAGE", "3"},
                 {"FTP_SERVER_ADDRESS", "127.0.0.1"},
                 {"FTP_PORT", std::to_string(server_->port())},
                 {"FTP_USERID", "talvo"},
                 {"FTP_PASSWORD", "s3cret pass"},
                 {"FTP_PASSIVE", mode == Mode::FtpActive ? "0" : "1"},
                 {"FTP_TIMEOUT", "20"}});
    }
  }

  // Every mode except Local has a second store that must mirror the local one.
  bool HasCentral() const { return GetParam() != Mode::Local; }
  // Uses the same relative layout as Local, rooted at central_. For the FTP modes this is the
  // server's folder as seen on disk.
  fs::path Central(int32_t header, int32_t line, int32_t id) const {
    return Below(central_, "Contract", header, line, id);
  }

  fs::path central_;
  // Empty except in the FTP modes; the server lives as long as the fixture.
  std::optional<FtpServer> server_;
};

TEST_P(AttachmentStorageTest, UploadCopyDeleteAndSyncKeepEveryStoreInStep) {
  const std::string binary = EveryByte();
  const int32_t a = Upload(kContract, 1, "C:\\docs\\alpha.txt", "alpha");
  // Declares file type "B" and a client path that climbs upward; the copy checks later expect only
  // "every byte.bin" to survive as the stored name.
  const int32_t b = Upload(kContract, 1, "../../every byte.bin", binary, 0, "B");
  const int32_t z = Upload(kContract, 2, "zeta.txt", "zeta");
  // Both of header 1's uploads must hold their exact bytes locally and, where there is one, in the
  // central store.
  for (int32_t id : {a, b}) {
    EXPECT_EQ(Read(Local(1, 0, id) / StoredName(id)), id == a ? "alpha" : binary);
    if (HasCentral()) {
      EXPECT_EQ(Read(Central(1, 0, id) / StoredName(id)), id == a ? "alpha" : binary);
    }
  }
  // Z was uploaded to header 2, so header 1 counts only A and B.
  EXPECT_EQ(Call("GetAttachmentCount", {Variant(kContract), Variant(1)}).ToLong(), 2);

  // Copy A and B into a document that already holds Z: three files, each
  // with its own original contents.
  Call("CopyDocument", {Variant(kContract), Variant(1), Variant(2)});
  // An assertion, because the loop below reads these rows and takes B's copied id from them.
  ASSERT_EQ(CountRows("ATTACHMENT", "HEADERID=2"), 3);
  std::map<std::string, std::string> expected{
      {"alpha.txt", "alpha"}, {"every byte.bin", binary}, {"zeta.txt", "zeta"}};
  db::ConnectionPtr connection = Connect();
  db::RecordsetPtr rows =
      connection->Open("SELECT ATTACHMENTID, FILENAME FROM ATTACHMENT WHERE HEADERID=2");
  // Stays 0 unless a copied row named "every byte.bin" turns up; the SyncFile and delete steps
  // below use it.
  int32_t copied_b = 0;
  for (; !rows->IsEOF(); rows->MoveNext()) {
    const int32_t id = rows->Field("ATTACHMENTID").ToLong();
    const std::string name = rows->Field("FILENAME").ToString();
    // Removes the id prefix. For id 9 and FILENAME "9_alpha.txt" this yields "alpha.txt", and the
    // next line checks that the prefix was exactly the row's own id.
    const std::string uploaded = name.substr(name.find('_') + 1);
    ASSERT_EQ(name, std::to_string(id) + "_" + uploaded);
    ASSERT_TRUE(expected.count(uploaded)) << name;
    EXPECT_EQ(Read(Local(2, 0, id) / name), expected[uploaded]) << name;
    if (HasCentral()) EXPECT_EQ(Read(Central(2, 0, id) / name), expected[uploaded]) << name;
    // Each copied attachment's local folder holds exactly one entry, so the copy leaves no stray
    // files beside the stored one.
    EXPECT_EQ(std::distance(fs::directory_iterator(Local(2, 0, id)), fs::directory_iterator()), 1);
    if (uploaded == "every byte.bin") copied_b = id;
  }
  // Drops the recordset before the connection it was opened on, and both before the component is
  // called again.
  rows.reset();
  connection.reset();

  // The local copy goes missing: SyncFile brings it back from the central
  // store, byte for byte.
  const std::string b_name = StoredName(copied_b);
  // Removes the whole attachment folder, not just the file, so SyncFile must recreate the folder
  // as well.
  fs::remove_all(Local(2, 0, copied_b));
  Call("SyncFile", {Variant(kContract), Variant(2), Variant(copied_b), Variant(b_name)});
  // In Local mode there is no other copy: the call above returns without throwing and recreates
  // nothing.
  if (HasCentral()) {
    EXPECT_EQ(Read(Local(2, 0, copied_b) / b_name), binary);
  } else {
    EXPECT_FALSE(fs::exists(Local(2, 0, copied_b)));
  }
  // A name that climbs out is refused.
  EXPECT_THROW(Call("SyncFile", {Variant(kContract), Variant(2), Variant(copied_b),
                                 Variant("../../../../secret")}),
               Failure);

  // Deleting removes the row, the local folder and the central copy.
  Call("DeleteBatch", {Variant(kContract), Variant(1), Variant(SafeArray::FromList({Variant(b)}))});
  // Only A is left under header 1.
  EXPECT_EQ(CountRows("ATTACHMENT", "HEADERID=1"), 1);
  EXPECT_FALSE(fs::exists(Local(1, 0, b)));
  // In Local mode central_ stays empty, so this check holds trivially there.
  EXPECT_FALSE(fs::exists(Central(1, 0, b)));
  // Deleting B must leave its sibling A's central copy in place.
  if (HasCentral()) EXPECT_TRUE(fs::exists(Central(1, 0, a) / StoredName(a)));
  // Deleting the whole document removes all three of header 2's rows and their central copies,
  // including Z, which was uploaded there directly.
  Call("DeleteDocument", {Variant(kContract), Variant(2)});
  EXPECT_EQ(CountRows("ATTACHMENT", "HEADERID=2"), 0);
  EXPECT_FALSE(fs::exists(Central(2, 0, copied_b)));
  EXPECT_FALSE(fs::exists(Central(2, 0, z)));
}

// The five modes run the same test body; ModeName gives each instance its readable suffix.
INSTANTIATE_TEST_SUITE_P(Modes, AttachmentStorageTest,
                         ::testing::Values(Mode::Local, Mode::Mirror, Mode::FtpPassive,
                                           Mode::FtpActive, Mode::FtpLoginBelowRoot),
                         [](const auto& info) { return ModeName(info.param); });

// FTP failures: a refused login, a server that is gone.  The upload fails
// clearly and neither the database nor the local store keeps anything.
class AttachmentMirrorSettingTest : public AttachmentTest {};

// A mirror needs its folder: left blank, the site's setting is at fault,
// and the mirror's file operations refuse every path rather than any.
TEST_F(AttachmentMirrorSettingTest, AMirrorWithoutItsFolderIsAConfigurationFault) {
  // The mirror mode is selected but given a blank folder.
  Configure({{"CENTRALFILESTORAGE", "2"}, {"FILESTORAGEPATH", ""}});
  // A folder outside any store, with a file and a subfolder that the two calls try to copy into
  // and delete.
  const fs::path outside = scratch().path() / "outside";
  fs::create_directories(outside / "victim");
  std::ofstream(outside / "a.txt") << "a";
  for (const auto& [method, args] : std::vector<std::pair<std::string, VariantList>>{
           {"DeleteFileUsingFileSystem", {Variant((outside / "victim").string())}},
           {"CopyFileUsingFileSystem",
            {Variant(outside.string() + "/"), Variant((outside / "victim").string() + "/"),
             Variant("a.txt")}}}) {
    // Each call must raise a Failure whose text names the setting. A call that succeeds is
    // recorded as a failure, and the loop still goes on to the other method.
    try {
      Call(method, args);
      ADD_FAILURE() << method << " worked without a mirror folder";
    } catch (const Failure& failure) {
      EXPECT_NE(failure.description().find("FILESTORAGEPATH names no folder"), std::string::npos)
          << method << ": " << failure.description();
    }
  }
  // Neither call touched the outside folder: the subfolder survives and nothing was copied into
  // it.
  EXPECT_TRUE(fs::is_directory(outside / "victim"));
  EXPECT_FALSE(fs::exists(outside / "victim" / "a.txt"));
}

class AttachmentFtpFailureTest : public AttachmentTest {};

TEST_F(AttachmentFtpFailureTest, RefusedOrMissingServersFailTheUploadAndLeaveNothing) {
  TALVO_NEEDS(FtpServer::Unavailable());
  const fs::path home = scratch().path() / "ftp";
  fs::create_directories(home);
  // The server accepts only "right", so the first case fails at login and the second reaches no
  // server at all.
  FtpServer server(home.string(), "talvo", "right");
  ASSERT_TRUE(server.ready());
  struct Case {
    const char* what;
    int port;
    const char* password;
  };
  // FreePort provides a port with no listener, which gives the "nobody listening" case.
  for (const Case& c : {Case{"wrong password", server.port(), "wrong"},
                        Case{"nobody listening", FtpServer::FreePort(), "right"}}) {
    SCOPED_TRACE(c.what);
    // Reconfigured for each case, so the two cases share no connection settings.
    Configure({{"CENTRALFILESTORAGE", "3"},
               {"FTP_SERVER_ADDRESS", "127.0.0.1"},
               {"FTP_PORT", std::to_string(c.port)},
               {"FTP_USERID", "talvo"},
               {"FTP_PASSWORD", c.password},
               {"FTP_PASSIVE", "1"},
               {"FTP_TIMEOUT", "10"}});
    try {
      Upload(kContract, 1, "a.txt", "a");
      FAIL() << "the upload succeeded";
    } catch (const Failure& failure) {
      // Both a refused login and a missing server raise the same number.
      EXPECT_EQ(failure.number(), -2147220375);
      EXPECT_NE(failure.description().find("FTP Connection failed."), std::string::npos);
      EXPECT_NE(failure.description().find("User Id : talvo"), std::string::npos);
      // The text names the user but must not echo the configured password.
      EXPECT_EQ(failure.description().find(c.password), std::string::npos);
    }
    // Checked after each case: the failed upload leaves no row behind.
    EXPECT_EQ(CountRows("ATTACHMENT"), 0);
    // The header folder may have been created, but it must hold nothing.
    const fs::path header =
        Install() / "Talvo" / "FILESTORAGE" / "USERDATA" / "Contract" / "1" / "0";
    EXPECT_TRUE(!fs::exists(header) || fs::is_empty(header));
  }
  // Neither failed attempt put anything into the server's store.
  EXPECT_FALSE(
      fs::exists(home / "Talvo" / "FILESTORAGE" / "USERDATA" / "Contract" / "1" / "0" / "1"));
}

TEST_F(AttachmentFtpFailureTest, AFetchFromAServerThatIsGoneLeavesNoPartialFile) {
  TALVO_NEEDS(FtpServer::Unavailable());
  const fs::path home = scratch().path() / "ftp";
  fs::create_directories(home);
  // Held by pointer so the server can be stopped in the middle of the test.
  auto server = std::make_unique<FtpServer>(home.string(), "talvo", "pw");
  ASSERT_TRUE(server->ready());
  Configure({{"CENTRALFILESTORAGE", "3"},
             {"FTP_SERVER_ADDRESS", "127.0.0.1"},
             {"FTP_PORT", std::to_string(server->port())},
             {"FTP_USERID", "talvo"},
             {"FTP_PASSWORD", "pw"},
             {"FTP_PASSIVE", "1"}});
  const int32_t id = Upload(kContract, 1, "kept.txt", "kept");
  const std::string name = StoredName(id);
  // The server goes; the central file stays where it was.
  server.reset();
  fs::remove_all(Local(1, 0, id));
  // With the server gone, the fetch must fail.
  EXPECT_THROW(Call("SyncFile", {Variant(kContract), Variant(1), Variant(id), Variant(name)}),
               Failure);
  // The failed fetch leaves the local folder absent or empty, with no partly written file.
  EXPECT_TRUE(!fs::exists(Local(1, 0, id)) || fs::is_empty(Local(1, 0, id)));
  // The central file itself is missing: the fetch fails and leaves nothing.
  FtpServer again(home.string(), "talvo", "pw");
  ASSERT_TRUE(again.ready());
  Configure({{"CENTRALFILESTORAGE", "3"},
             {"FTP_SERVER_ADDRESS", "127.0.0.1"},
             {"FTP_PORT", std::to_string(again.port())},
             {"FTP_USERID", "talvo"},
             {"FTP_PASSWORD", "pw"},
             {"FTP_PASSIVE", "1"}});
  // With the central file removed, this time the server is reachable and the file is not.
  fs::remove(Below(home, "Contract", 1, 0, id) / name);
  try {
    Call("SyncFile", {Variant(kContract), Variant(1), Variant(id), Variant(name)});
    FAIL() << "fetching a missing file succeeded";
  } catch (const Failure& failure) {
    // Differs from the connection failure's number, so the two causes can be told apart.
    EXPECT_EQ(failure.number(), -2147220374);
  }
  EXPECT_TRUE(!fs::exists(Local(1, 0, id)) || fs::is_empty(Local(1, 0, id)));
}

TEST_F(AttachmentFtpFailureTest, AsciiTransfersCarryTextLines) {
  TALVO_NEEDS(FtpServer::Unavailable());
  const fs::path home = scratch().path() / "ftp";
  fs::create_directories(home);
  FtpServer server(home.string(), "talvo", "pw");
  ASSERT_TRUE(server.ready());
  // FTP_TRANSFERTYPE "1" is the setting this ASCII test turns on.
  Configure({{"CENTRALFILESTORAGE", "3"},
             {"FTP_SERVER_ADDRESS", "127.0.0.1"},
             {"FTP_PORT", std::to_string(server.port())},
             {"FTP_USERID", "talvo"},
             {"FTP_PASSWORD", "pw"},
             {"FTP_TRANSFERTYPE", "1"},
             {"FTP_PASSIVE", "1"}});
  const int32_t id = Upload(kContract, 1, "notes.txt", "first line\nsecond line\n");
  // Only the lines' text is checked, not the exact bytes, since an ASCII transfer may rewrite line
  // endings.
  const std::string central = Read(Below(home, "Contract", 1, 0, id) / StoredName(id));
  EXPECT_NE(central.find("first line"), std::string::npos);
  EXPECT_NE(central.find("second line"), std::string::npos);
}

}  // namespace
}  // namespace talvo::testing
