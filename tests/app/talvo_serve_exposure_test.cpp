// Every registered method, asked for over HTTP, answers as the one served
// list says: served methods read their arguments, every other one is
// refused before its arguments are read.  The hostile probes that once
// reached files, secrets and raw status setters stay refused, and what a
// site opens on purpose still keeps files inside the site's store.
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/all_components.h"
#include "app/json_codec.h"
#include "app/served_methods.h"
#include "foundation/components/component_host.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/talvo_process.h"
#include "tests/support/talvo_server.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

using json::Json;
namespace fs = std::filesystem;

// Pairs a prog ID with the table entry found for one of its method names, so a test can build both
// the dotted name and the call from one value.
struct Method {
  std::string prog_id;
  const MethodTable::Method* entry;
};

// Components are registered first so that the registry is filled. Each prog ID is then looked up:
// those without a method table are skipped, and every name in a table adds one entry.
std::vector<Method> RegisteredMethods() {
  RegisterAllComponents();
  std::vector<Method> methods;
  for (const std::string& prog_id : ComponentRegistry::Instance().ProgIds()) {
    const MethodTable* table = ClassMethodTable(prog_id);
    if (!table) continue;
    for (const std::string& name : table->names()) methods.push_back({prog_id, table->Find(name)});
  }
  return methods;
}

// A connection object is the one argument no caller outside can pass.
bool NeedsConnection(const MethodTable::Method& method) {
  // Only the required parameters count, so an optional connection parameter does not make a method
  // internal. The second bound keeps a required count larger than the parameter list from indexing
  // past its end: with required 2 and one parameter, only index 0 is checked.
  for (size_t i = 0; i < method.required && i < method.parameters.size(); ++i) {
    if (method.parameters[i].connection) return true;
  }
  return false;
}

// Two rules are checked here. Any method whose required arguments include a connection defaults to
// Internal, and every name on the served list matches a registered "ProgId.Method".
TEST(ServedList, NamesOnlyRegisteredMethodsAndKeepsConnectionTakersInternal) {
  std::set<std::string> registered;
  for (const Method& method : RegisteredMethods()) {
    registered.insert(method.prog_id + "." + method.entry->name);
    if (NeedsConnection(*method.entry)) {
      EXPECT_EQ(app::DefaultExposure(method.prog_id, method.entry->name), app::Exposure::Internal)
          << method.prog_id << "." << method.entry->name << " takes a connection";
    }
  }
  // Catches a served-list name with no registered method behind it, such as a misspelt method.
  for (const std::string& named : app::NamedMethods()) {
    EXPECT_TRUE(registered.count(named)) << named << " is listed but not registered";
  }
}

// Each test gets a scratch folder holding a file store with one kept file, and a site whose config
// points at the test database. The server runs only after Start, and Post needs it.
class TalvoServeExposure : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // When the database test was skipped or failed, the store is not built either.
    if (IsSkipped() || HasFatalFailure()) return;
    // Matches the installDir that WriteSite writes, so the site's file store is this folder.
    store_ = folder_.path() / "Talvo" / "FILESTORAGE";
    fs::create_directories(store_ / "USERDATA");
    // kept.txt is the file the refused delete and copy calls aim at; later checks look for it.
    folder_.Write("Talvo/FILESTORAGE/USERDATA/kept.txt", "kept");
  }

  // A site on the test's database, installed in the scratch folder, with
  // `serve` inside its SERVE section.
  std::string WriteSite(const std::string& serve = "") {
    // The written path is what Start passes as --config.
    return folder_.Write(
        "talvo.xml", "<talvo><installDir>" + folder_.path().string() +
                         "</installDir><connection name=\"Ledra\">" + database().connection_text() +
                         "</connection><section name=\"SERVE\">" + serve + "</section></talvo>");
  }

  // Replaces any server started earlier; Post and Stop go to whichever one is current.
  void Start(const std::string& serve = "") {
    server_ = std::make_unique<testing::BackgroundServer>(
        folder_, std::vector<std::string>{"--config", WriteSite(serve)});
  }

  std::pair<int, Json> Post(const std::string& path, const Json& body) {
    auto answer = server_->Client().Post(path, json::Dump(body), "application/json");
    // Throws when there is no answer, so a server that died fails the test instead of yielding a
    // status. An empty body becomes a null Json, so answers without a body can still be checked by
    // status.
    if (!answer) throw std::runtime_error("no answer to " + path);
    return {answer->status, answer->body.empty() ? Json() : json::ParseDocument(answer->body)};
  }

  static Json CallOf(const std::string& prog_id, const std::string& method, Json args) {
    return Json{{"progid", prog_id}, {"method", method}, {"args", std::move(args)}};
  }

  testing::ScratchFolder folder_;
  fs::path store_;
  std::unique_ptr<testing::BackgroundServer> server_;
};

// An argument no decoder accepts: a method whose arguments are read answers
// 400, one refused before they are read answers 403.
TEST_F(TalvoServeExposure, EveryRegisteredMethodAnswersAsTheListSays) {
  Start();
  // A single argument tagged with a name no decoder knows: any method that reads its arguments
  // fails on it.
  const Json unreadable = Json::array({Json{{"$unknown-tag", 1}}});
  int served = 0;
  for (const Method& method : RegisteredMethods()) {
    const std::string name = method.prog_id + "." + method.entry->name;
    const bool listed =
        app::DefaultExposure(method.prog_id, method.entry->name) == app::Exposure::Served;
    served += listed;
    const Json call = CallOf(method.prog_id, method.entry->name, unreadable);
    auto [status, body] = Post("/call", call);
    // A served method reaches the decoder and answers 400; any other is refused with 403 before
    // the argument is looked at.
    EXPECT_EQ(status, listed ? 400 : 403) << name << ": " << body.dump();
    auto [batch_status, batch_body] = Post("/batch", Json{{"calls", Json::array({call})}});
    EXPECT_EQ(batch_status, listed ? 400 : 403) << name << " in a batch: " << batch_body.dump();
    // A refused batch names the position of the call that was refused, here the only one.
    if (!listed) {
      EXPECT_EQ(batch_body["index"], 0) << name;
    }
  }
  EXPECT_GT(served, 100);  // the business components are there at all

  // talvo components shows the same exposure.
  testing::Finished listed = testing::RunTalvo({"components", "--json"}, folder_.path().string());
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  const Json listing = json::ParseDocument(listed.out);
  for (const Method& method : RegisteredMethods()) {
    for (const Json& entry : listing[method.prog_id]) {
      // Only the listing entry with the same name is compared; entries for other methods are
      // skipped.
      if (entry["name"] != method.entry->name) continue;
      EXPECT_EQ(
          entry["exposure"],
          std::string(app::ExposureName(app::DefaultExposure(method.prog_id, method.entry->name))))
          << method.prog_id << "." << method.entry->name;
    }
  }
}

// Under the default exposure every call below must be refused with 403 and error number 70,
// whatever its arguments.
TEST_F(TalvoServeExposure, HostileProbesChangeNothing) {
  Start();
  const std::string userdata = (store_ / "USERDATA").string();
  const std::string kept = (store_ / "USERDATA" / "kept.txt").string();
  struct Probe {
    const char* prog_id;
    const char* method;
    Json args;
  };
  const Probe probes[] = {
      {"TalvoUtility.FileSystem", "CheckIfFileExists", {"/etc/shadow"}},
      {"TalvoUtility.FileSystem", "DeleteFile", {kept}},
      {"TalvoUtility.FileSystem", "DeleteFolder", {userdata}},
      {"TalvoGeneralMTS.Attachment", "DeleteFolder", {userdata}},
      {"TalvoGeneralMTS.Attachment", "CopyFiles", {kept, userdata + "/copy.txt"}},
      {"TalvoGeneralMTS.Attachment", "DeleteFileUsingFileSystem", {userdata}},
      {"TalvoUtility.Parameter", "GetParameter", {"FTP_PASSWORD"}},
      {"TalvoContractMTS.Contract", "ChangeHeaderStatus", {Json::array({1}), 40}},
      {"TalvoContractMTS.ContractLine", "ChangeLineStatus", {Json::array({1}), 40}},
      {"TalvoContractMTS.Contract", "UpdateCostReductionForContracts", {Json::object()}},
      {"TalvoContractMTS.Contract", "GetTotalLineAmount", {1}},
      {"TalvoContractMTS.Contract", "ValidateCtrForRouting", {Json::array({1}), "anna", nullptr}},
      {"TalvoContractMTS.Contract", "GetBuyers", {Json::array({1})}},
      {"TalvoContractMTS.Contract", "GetI18NText", {"QLBCT0001", 1033}},
  };
  for (const Probe& probe : probes) {
    auto [status, body] = Post("/call", CallOf(probe.prog_id, probe.method, probe.args));
    EXPECT_EQ(status, 403) << probe.prog_id << "." << probe.method << ": " << body.dump();
    EXPECT_EQ(body["error"]["number"], 70) << body.dump();
  }
  // Since every call was refused, the kept file is still there and no copy was made.
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(userdata + "/copy.txt"));
}

TEST_F(TalvoServeExposure, WhatASiteOpensStillTouchesOnlyItsOwnFiles) {
  // The SERVE section opens TalvoUtility.FileSystem on top of the default served list.
  Start("<value key=\"Callable\">*, TalvoUtility.FileSystem</value>");
  const std::string inside = (store_ / "USERDATA" / "made").string();
  const std::string outside = (folder_.path() / "outside").string();
  struct Case {
    const char* prog_id;
    const char* method;
    Json args;
    int status;
  };
  const Case cases[] = {
      {"TalvoUtility.FileSystem", "CreateFolder", {inside}, 200},
      {"TalvoUtility.FileSystem", "CheckIfFileExists", {"/etc/passwd"}, 403},
      {"TalvoUtility.FileSystem", "CreateFolder", {outside}, 403},
      // ".." and "\" do not climb out either.
      {"TalvoUtility.FileSystem", "CreateFolder", {inside + "/../../../../outside"}, 403},
      {"TalvoUtility.FileSystem", "CreateFolder", {inside + "\\..\\..\\..\\..\\outside"}, 403},
      {"TalvoUtility.FileSystem", "CopyFiles", {"/etc/hostname", inside + "/h"}, 403},
      {"TalvoUtility.FileSystem", "CreateFileWithFolder", {"x", outside, "x.txt"}, 403},
      // The files a mail carries are the site's own.
      {"TalvoGeneral.Alert", "SendMail", {"a@b.c", "d@e.f", "s", "b", {"/etc/passwd"}}, 403},
  };
  for (const Case& c : cases) {
    auto [status, body] = Post("/call", CallOf(c.prog_id, c.method, c.args));
    // Only the call that creates a folder inside the store answers 200. Paths outside the store,
    // with ".." or with backslashes, and mail attachments outside it all answer 403.
    EXPECT_EQ(status, c.status) << c.prog_id << "." << c.method << " " << c.args.dump() << ": "
                                << body.dump();
  }
  // The allowed call did create its folder, and none of the refused ones made the outside folder.
  EXPECT_TRUE(fs::is_directory(inside));
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(TalvoServeExposure, FailuresReachTheCallerWithoutTheServersPaths) {
  Start();
  // The attachment store refuses a folder outside it, naming both.
  auto [status, body] = Post(
      "/call", CallOf("TalvoGeneralMTS.Attachment", "CheckIfFolderExists", {"/etc/ssl/private"}));
  // The attachment store's refusal comes back as 422, not 403, because the method itself ran and
  // failed.
  EXPECT_EQ(status, 422) << body.dump();
  const std::string description = body["error"]["description"];
  // The caller sees the store shortened to ".../FILESTORAGE", not the scratch folder's real path.
  EXPECT_EQ(description.find(folder_.path().string()), std::string::npos) << description;
  EXPECT_NE(description.find(".../FILESTORAGE"), std::string::npos) << description;
  // The full store path appears only in the server's error output, which is read after Stop.
  testing::Finished stopped = server_->Stop();
  EXPECT_NE(stopped.err.find(store_.string()), std::string::npos) << stopped.err;
}

}  // namespace
}  // namespace talvo
