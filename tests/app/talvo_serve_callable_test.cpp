// What `talvo serve` lets its clients call: the system's own components
// (configuration, log, literal renderer, membership, reference checks,
// master-data and rate loaders) only where the site's list allows them,
// credentials never, and `talvo call` everything.  No credential of the
// site appears in an answer or in the server's log.
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/json_codec.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/talvo_process.h"

namespace talvo {
namespace {

using json::Json;
using testing::ScratchFolder;
using testing::TalvoProcess;

// Both values are planted in the site. Any answer or server log that contains either fails
// ExpectNoCredential.
constexpr const char* kPassword = "pw-in-uri";
constexpr const char* kToken = "tok-in-config";

// A site whose credentials the answers must never show, with `callable`
// as its SERVE/Callable list (none when not given).
std::string WriteSite(const ScratchFolder& folder, std::optional<std::string> callable) {
  // The token goes into SERVE/Token, and Server::Post authenticates with it. Every request
  // therefore passes authentication, and only the callable list decides.
  std::string serve = std::string("<value key=\"Token\">") + kToken + "</value>";
  if (callable) serve += "<value key=\"Callable\">" + *callable + "</value>";
  // The Ledra connection embeds kPassword and points to port 1 on loopback. A call that reaches
  // the database finds it unreachable and gets 503.
  return folder.Write("talvo.xml", std::string("<talvo><connection name=\"Ledra\">"
                                               "postgresql://talvo:") +
                                       kPassword + "@127.0.0.1:1/talvo</connection>" +
                                       "<section name=\"SERVE\">" + serve + "</section></talvo>");
}

// Starts talvo serve on port 0 and waits until the process reports the port it actually listens
// on.
class Server {
 public:
  Server(const ScratchFolder& folder, const std::string& config)
      : process_(std::vector<std::string>{"serve", "--port", "0", "--config", config},
                 folder.path().string()) {
    port_ = process_.AwaitListeningPort();
  }

  // The status and the body of a POST.
  std::pair<int, std::string> Post(const std::string& path, const std::string& body) {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    client.set_bearer_token_auth(kToken);
    auto result = client.Post(path.c_str(), body, "application/json");
    if (!result) throw std::runtime_error("no answer to " + path);
    return {result->status, result->body};
  }

  testing::Finished Stop() { return process_.Stop(SIGTERM); }

 private:
  TalvoProcess process_;
  int port_ = 0;
};

// Builds a /call body. args must already be a JSON array in text and is inserted verbatim.
std::string Call(const std::string& prog_id, const std::string& method, const std::string& args) {
  return R"({"progid":")" + prog_id + R"(","method":")" + method + R"(","args":)" + args + "}";
}

void ExpectNoCredential(const std::string& text, const std::string& where) {
  EXPECT_EQ(text.find(kPassword), std::string::npos) << where << ": " << text;
  EXPECT_EQ(text.find(kToken), std::string::npos) << where << ": " << text;
}

struct Case {
  std::string prog_id, method, args;
  int status;
};

// Runs every case against a server of a site with `callable`, then checks
// the server's log.
void ExpectStatuses(std::optional<std::string> callable, const std::vector<Case>& cases) {
  ScratchFolder folder;
  Server server(folder, WriteSite(folder, callable));
  for (const Case& c : cases) {
    const std::string request = Call(c.prog_id, c.method, c.args);
    auto [status, body] = server.Post("/call", request);
    EXPECT_EQ(status, c.status) << callable.value_or("(no list)") << ": " << request << " -> "
                                << body;
    ExpectNoCredential(body, request);
    if (status == 403) {
      EXPECT_EQ(Json::parse(body)["error"]["number"], 70) << body;
    }
  }
  testing::Finished stopped = server.Stop();
  ExpectNoCredential(stopped.err, "the server's log");
}

// Without a list only a fixed set is served. Lower-case names are still refused, and an unknown
// method on a served component gives 404 instead of 403.
TEST(TalvoServeCallable, WithoutAListOnlyTheReviewedListIsServed) {
  ExpectStatuses(
      std::nullopt,
      {{"Merex.Configuration", "GetConnectionString", R"(["Ledra"])", 403},
       {"Merex.Configuration", "GetValue", R"(["SERVE","Token"])", 403},
       {"merex.configuration", "getvalue", R"(["SERVE","Token"])", 403},
       {"Merex.Configuration", "LoadSiteFile", R"(["/etc/shadow"])", 403},
       {"Merex.Configuration", "GetInstallDir", "[]", 403},
       {"Merex.Log", "WriteEntry", R"(["x","forged",1])", 403},
       {"MerexLibrary.Utilities", "SqlLong", "[5]", 403},
       {"MerexMembership.User", "setServerInfo", R"(["/etc/passwd"])", 403},
       {"Merex.ReferentialChecker", "ReferenceExists", R"(["a","b",["C"],[1]])", 403},
       {"Talvo.MasterData", "AddOffice", R"(["Berlin"])", 403},
       {"MerexCommon.Currency", "SetRate", R"(["EUR","USD",{"$date":"2026-01-01"},2])", 403},
       {"NordeExchange.Out", "ProcessRequest", R"([2,12,{},null])", 403},
       {"NordeGeneral.Plant", "SetPlant", R"(["HAM",101])", 403},
       // The substitutes of the sibling products answer their own callers.
       {"NordeGeneral.Plant", "GetPlantDetails", R"(["HAM"])", 403},
       {"TalvoUtility.Parameter", "GetParameter", R"(["FTP_PASSWORD"])", 403},
       {"TalvoUtility.FileSystem", "CheckIfFileExists", R"(["/etc/shadow"])", 403},
       {"TalvoContractMTS.Contract", "ChangeHeaderStatus", R"([[1],40])", 403},
       {"TalvoContractMTS.ContractLine", "ChangeLineStatus", R"([[1],40])", 403},
       {"TalvoContractMTS.Contract", "UpdateCostReductionForContracts", R"([{}])", 403},
       {"TalvoGeneralMTS.Attachment", "DeleteFolder", R"(["/tmp"])", 403},
       {"TalvoUtility.String", "Value", "[]", 200},
       {"TalvoUtility.String", "Shout", "[]", 404}});
}

TEST(TalvoServeCallable, TheSitesListOpensWhatItNamesAndNoCredential) {
  // Entries are separated by commas and name either one method or a whole component. The names
  // match without regard to case.
  ExpectStatuses("MerexLibrary.Utilities.SqlLong, merex.configuration",
                 {{"MerexLibrary.Utilities", "SqlLong", "[5]", 200},
                  {"MerexLibrary.Utilities", "SqlDouble", "[1.5]", 403},
                  {"TalvoUtility.String", "Value", "[]", 403},  // no "*": only what is named
                  {"Merex.Configuration", "GetInstallDir", "[]", 200},
                  {"Merex.Configuration", "GetConnectionString", R"(["Ledra"])", 403},
                  {"Merex.Configuration", "GetValue", R"(["SERVE","Token"])", 403},
                  // Callable, but only for the site's own files.
                  {"Merex.Configuration", "LoadSiteFile", R"(["/etc/shadow"])", 422},
                  {"Merex.Configuration", "LoadSiteFile", R"(["/etc/passwd"])", 422}});
  // "*" stands for the default served set, and semicolons also separate entries. SqlLong and
  // AddOffice stay refused because "*" does not include them and the list does not name them.
  ExpectStatuses("*; MerexCommon.Currency.SetRate",
                 {{"TalvoUtility.String", "Value", "[]", 200},
                  {"MerexLibrary.Utilities", "SqlLong", "[5]", 403},
                  {"Talvo.MasterData", "AddOffice", R"(["Berlin"])", 403}});
  // A component opens its public methods; an internal one only by its name
  // (served, they find this site's database down: 503).
  ExpectStatuses("TalvoContractMTS.Contract",
                 {{"TalvoContractMTS.Contract", "GetBuyers", R"([[1]])", 403},
                  {"TalvoContractMTS.Contract", "ChangeHeaderStatus", R"([[1],40])", 503}});
  ExpectStatuses("TalvoContractMTS.Contract.GetBuyers",
                 {{"TalvoContractMTS.Contract", "GetBuyers", R"([[1]])", 503}});
  // An empty list serves nothing. It does not fall back to the default set.
  ExpectStatuses("", {{"TalvoUtility.String", "Value", "[]", 403}});
}

// Secret parameters are refused whatever the list says, matched without regard to case, while an
// ordinary one such as FTP_PORT is served.
TEST(TalvoServeCallable, ASecretParameterIsNeverReadWhateverTheList) {
  ExpectStatuses("*, TalvoUtility.Parameter, NordeUtility.Parameter",
                 {{"TalvoUtility.Parameter", "GetParameter", R"(["FTP_PASSWORD"])", 403},
                  {"TalvoUtility.Parameter", "GetParameter", R"(["ftp_password"])", 403},
                  {"NordeUtility.Parameter", "GetParameter", R"(["SMTP_PASSWORD"])", 403},
                  {"TalvoUtility.Parameter", "GetParameter", R"(["ERP_API_KEY"])", 403},
                  {"TalvoUtility.Parameter", "GetParameter", R"(["FTP_PORT"])", 200}});
}

TEST(TalvoServeCallable, ABatchWithACallNotServedRunsNothing) {
  ScratchFolder folder;
  Server server(folder, WriteSite(folder, std::nullopt));
  auto [status, body] = server.Post(
      "/batch", R"({"calls":[)" + Call("TalvoUtility.String", "Add", R"(["a"])") + "," +
                    Call("Merex.Configuration", "GetConnectionString", R"(["Ledra"])") + "]}");
  // The batch is refused as a whole, and "index" names the refused call, 1 being the second. The
  // Add before it does not run.
  EXPECT_EQ(status, 403) << body;
  EXPECT_EQ(Json::parse(body)["index"], 1) << body;
  ExpectNoCredential(body, "the batch");
}

// The operator's own tool on the site's machine reads what the site holds.
TEST(TalvoServeCallable, TalvoCallKeepsFullAccess) {
  // Run with the same site, talvo call prints the token, because the callable list governs only
  // talvo serve.
  ScratchFolder folder;
  const std::string config = WriteSite(folder, std::nullopt);
  testing::Finished read = testing::RunTalvo(
      {"--config", config, "call", "Merex.Configuration", "GetValue", "\"SERVE\"", "\"Token\""},
      folder.path().string());
  EXPECT_EQ(read.exit_code, 0) << read.err;
  EXPECT_NE(read.out.find(kToken), std::string::npos) << read.out;
}

}  // namespace
}  // namespace talvo
