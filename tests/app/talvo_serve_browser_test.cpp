// What keeps web pages from driving `talvo serve`, and the named tokens
// with their own lists: requests shaped as a browser sends them on a page's
// behalf are refused, configured origins get CORS, and each token calls
// what its list allows and appears in the log by name only.
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/browser_rules.h"
#include "app/failure_report.h"
#include "app/json_codec.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/talvo_server.h"

namespace talvo {
namespace {

using testing::BackgroundServer;
using testing::ScratchFolder;

// A call that takes no arguments and needs no configuration, so any refusal comes from the
// request's shape and not from the call.
constexpr const char* kValueCall = R"({"progid":"TalvoUtility.String","method":"Value"})";

// Posts to /call with extra headers. By default it sends kValueCall as application/json.
httplib::Result PostWith(const BackgroundServer& server, const httplib::Headers& headers,
                         const std::string& body = kValueCall,
                         const std::string& type = "application/json") {
  return server.Client().Post("/call", headers, body, type);
}

// A server without configuration. Requests from loopback pass. A Host that is not a loopback name
// or an Origin header gets 403, and body types a page can post without a preflight get 415.
TEST(TalvoServeBrowser, PagesAndForeignHostsAreRefused) {
  ScratchFolder folder;
  BackgroundServer server(folder);
  const std::string port = std::to_string(server.port());
  struct Case {
    const char* what;
    httplib::Headers headers;
    std::string type;
    int status;
  };
  const Case cases[] = {
      {"a program on loopback", {}, "application/json", 200},
      {"Host localhost", {{"Host", "localhost:" + port}}, "application/json", 200},
      {"Host [::1]", {{"Host", "[::1]:" + port}}, "application/json", 200},
      {"a rebound name", {{"Host", "attacker.example:" + port}}, "application/json", 403},
      {"another address", {{"Host", "10.1.2.3:" + port}}, "application/json", 403},
      {"a cross-site page", {{"Origin", "https://attacker.example"}}, "application/json", 403},
      {"a sandboxed page", {{"Origin", "null"}}, "application/json", 403},
      {"a cross-site text post", {}, "text/plain", 415},
      {"a cross-site form post", {}, "application/x-www-form-urlencoded", 415},
  };
  for (const Case& c : cases) {
    auto answer = PostWith(server, c.headers, kValueCall, c.type);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what << ": " << answer->body;
    // With no allowed origins configured, no answer may carry a CORS header, whatever its status.
    EXPECT_FALSE(answer->has_header("Access-Control-Allow-Origin")) << c.what;
  }
  // A form upload from a page is refused before the form is read.
  httplib::MultipartFormDataItems form = {{"objectType", "6", "", ""}, {"headerId", "1", "", ""}};
  auto upload = server.Client().Post("/upload", {{"Origin", "https://attacker.example"}}, form);
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->status, 403) << upload->body;
}

TEST(TalvoServeBrowser, AConfiguredOriginAndServerNameAreAnswered) {
  ScratchFolder folder;
  // AllowedOrigins is a comma-separated list, with spaces around entries allowed. ServerName adds
  // a Host the server accepts besides the loopback names.
  const std::string config = folder.Write(
      "talvo.xml",
      "<talvo><section name=\"SERVE\">"
      "<value key=\"AllowedOrigins\">https://portal.example.com, https://other.example</value>"
      "<value key=\"ServerName\">contracts.example.com</value></section></talvo>");
  BackgroundServer server(folder, {"--config", config});
  const httplib::Headers origin = {{"Origin", "https://portal.example.com"}};
  auto answer = PostWith(server, origin);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200) << answer->body;
  // The listed origin is echoed back exactly, not answered with a wildcard.
  EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), "https://portal.example.com");

  // A preflight is built as a browser sends it: OPTIONS with the method and headers the real
  // request will use.
  httplib::Request preflight;
  preflight.method = "OPTIONS";
  preflight.path = "/call";
  preflight.headers = {{"Origin", "https://portal.example.com"},
                       {"Access-Control-Request-Method", "POST"},
                       {"Access-Control-Request-Headers", "authorization, content-type"}};
  auto allowed = server.Client().send(preflight);
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 204) << allowed->body;
  EXPECT_NE(allowed->get_header_value("Access-Control-Allow-Headers").find("Authorization"),
            std::string::npos);
  EXPECT_NE(allowed->get_header_value("Access-Control-Allow-Methods").find("POST"),
            std::string::npos);
  // The same preflight from an unlisted origin is refused with 403.
  preflight.headers = {{"Origin", "https://attacker.example"}};
  auto refused = server.Client().send(preflight);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);

  // The Host header is matched against ServerName without regard to case.
  auto named = PostWith(server, {{"Host", "Contracts.Example.com"}});
  ASSERT_TRUE(named);
  EXPECT_EQ(named->status, 200) << named->body;
}

// Three tokens are set up. The main one comes from Token, reporting from Token.reporting and is
// limited by Callable.reporting, and erp comes from the TALVO_SERVE_TOKEN_ERP environment
// variable.
TEST(TalvoServeTokens, EachTokenCallsWhatItsListAllowsAndIsLoggedByName) {
  ScratchFolder folder;
  const std::string config =
      folder.Write("talvo.xml",
                   "<talvo><section name=\"SERVE\">"
                   "<value key=\"Token\">main-secret</value>"
                   "<value key=\"Token.reporting\">reporting-secret</value>"
                   "<value key=\"Callable.reporting\">TalvoUtility.ErrorHandler</value>"
                   "</section></talvo>");
  testing::TalvoProcess process({"serve", "--port", "0", "--config", config},
                                folder.path().string(), {"TALVO_SERVE_TOKEN_ERP=erp-secret"});
  const int port = process.AwaitListeningPort();
  // Returns the status, or -1 when no answer arrives. An empty token sends no Authorization header
  // at all, which gives 401.
  auto call = [&](const std::string& token, const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5);
    if (!token.empty()) client.set_bearer_token_auth(token);
    auto answer = client.Post("/call", body, "application/json");
    return answer ? answer->status : -1;
  };
  const std::string identifier =
      R"({"progid":"TalvoUtility.ErrorHandler","method":"GetTalvoIdentifier"})";
  EXPECT_EQ(call("main-secret", kValueCall), 200);
  EXPECT_EQ(call("erp-secret", kValueCall), 200);  // no list of its own: the site's
  EXPECT_EQ(call("reporting-secret", kValueCall), 403);
  EXPECT_EQ(call("reporting-secret", identifier), 200);
  EXPECT_EQ(call("", identifier), 401);
  // A token cut short by one character is refused, so only the whole token matches.
  EXPECT_EQ(call("reporting-secre", identifier), 401);
  // The server's log is read only after SIGTERM stops the process, so every request line has been
  // written.
  testing::Finished stopped = process.Stop(SIGTERM);
  EXPECT_NE(stopped.err.find("TalvoUtility.ErrorHandler.GetTalvoIdentifier -> 200 token=reporting"),
            std::string::npos)
      << stopped.err;
  EXPECT_NE(stopped.err.find("token=erp"), std::string::npos) << stopped.err;
  // The log names tokens only by name. No secret value may appear anywhere in it.
  for (const char* secret : {"main-secret", "reporting-secret", "erp-secret"}) {
    EXPECT_EQ(stopped.err.find(secret), std::string::npos) << secret;
  }
}

// WithoutServerPaths shortens absolute paths to ".../" plus their last name. It leaves URLs,
// dates, relative paths, a single-part path such as /tmp and a division in SQL as they are.
TEST(ServerPaths, AreCutToTheirLastNameInWhatCallersRead) {
  const std::pair<const char*, const char*> cases[] = {
      {"'/srv/site/Talvo/FILESTORAGE/USERDATA/1_a.pdf' is gone", "'.../1_a.pdf' is gone"},
      {"folder /srv/site/x/ missing", "folder .../x/ missing"},
      {"(/var/lib/talvo/talvo.db)", "(.../talvo.db)"},
      {"see http://host/a/b and 12/31/2026 and a/b/c",
       "see http://host/a/b and 12/31/2026 and a/b/c"},
      {"only /tmp here", "only /tmp here"},
      {"SELECT A /2 FROM T", "SELECT A /2 FROM T"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(app::WithoutServerPaths(text), expected) << text;
  }
}

}  // namespace
}  // namespace talvo
