// `talvo serve` over real HTTP on loopback: the endpoints, the failure
// answers and their status codes, the body limit, the access token, the
// refusal to listen on other addresses without one, and a graceful stop.
#include <memory>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include <httplib.h>
#include <ostream>

#include "app/json_codec.h"
#include "foundation/data_access/connection.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/talvo_process.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

using json::Json;
using testing::ScratchFolder;
using testing::TalvoProcess;

// A server on a free loopback port (--port 0; the port is read from the
// "listening on" line), stopped with SIGTERM at the end.
class Server {
 public:
  // Starts `talvo serve` in the scratch folder on port 0 and appends the caller's extra flags
  // after the port. It then reads back the port the server bound through AwaitListeningPort, so a
  // constructed Server already has a port to connect to.
  explicit Server(const ScratchFolder& folder, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"serve", "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    process_ = std::make_unique<TalvoProcess>(args, folder.path().string());
    port_ = process_->AwaitListeningPort();
  }

  httplib::Client Client(const std::string& token = {}) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    if (!token.empty()) client.set_bearer_token_auth(token);
    return client;
  }

  // Sends SIGTERM and hands back the finished process, whose exit code and stderr the stop test
  // inspects.
  testing::Finished Stop() { return process_->Stop(SIGTERM); }

 private:
  // Owns the running child process for as long as the Server lives.
  std::unique_ptr<TalvoProcess> process_;
  // Stays zero until the constructor stores the port the server reported.
  int port_ = 0;
};

// Holds the HTTP status and the body parsed as JSON.
struct Answer {
  int status;
  Json body;
};

// A missing result, meaning no connection or no answer in time, becomes an exception instead of a
// dereference of an empty result. An empty body becomes a null Json, so an answer carrying only a
// status still compares.
Answer Post(httplib::Client client, const std::string& path, const std::string& body) {
  auto result = client.Post(path.c_str(), body, "application/json");
  if (!result) throw std::runtime_error("no answer to " + path);
  Json parsed = result->body.empty() ? Json() : json::ParseDocument(result->body);
  return Answer{result->status, parsed};
}

// Follows the same failure rule as Post, but always parses the body, with no check for an empty
// one.
Answer Get(httplib::Client client, const std::string& path) {
  auto result = client.Get(path.c_str());
  if (!result) throw std::runtime_error("no answer to " + path);
  return Answer{result->status, json::ParseDocument(result->body)};
}

// Starts one server per test suite that uses this fixture, and every test in that suite shares it.
// The limit is 4096 bytes, so the oversized-body test can exceed it with a few thousand bytes.
class TalvoServe : public ::testing::Test {
 protected:
  // The folder comes first because the server runs inside it. Both are raw statics because they
  // must outlive every test in the suite.
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder();
    server_ = new Server(*folder_, {"--max-body", "4096"});
  }
  // Deletes the server before the folder, so the process is gone before its working folder is
  // removed.
  static void TearDownTestSuite() {
    delete server_;
    delete folder_;
  }
  static ScratchFolder* folder_;
  static Server* server_;
};
ScratchFolder* TalvoServe::folder_ = nullptr;
Server* TalvoServe::server_ = nullptr;

TEST_F(TalvoServe, HealthAnswersOk) {
  Answer health = Get(server_->Client(), "/health");
  EXPECT_EQ(health.status, 200);
  // No configuration: nothing to check beyond the server itself.
  EXPECT_EQ(health.body, Json::parse(R"({"status":"ok","database":"not configured"})"));
}

TEST_F(TalvoServe, CallAnswersTheResultAndTheArguments) {
  // Add receives a tagged 16-bit integer. The answer echoes the arguments back in the same tagged
  // form next to the result, and a call with no return value answers {"$empty":true}.
  Answer added = Post(server_->Client(), "/call",
                      R"({"progid":"TalvoUtility.String","method":"Add","args":[{"$int16":7}]})");
  EXPECT_EQ(added.status, 200);
  EXPECT_EQ(added.body, Json::parse(R"({"result":{"$empty":true},"args":[{"$int16":7}]})"));

  // A request without "args" gets an empty "args" array back. The expected empty string shows that
  // the 7 added by the request before does not carry over into this call.
  Answer value =
      Post(server_->Client(), "/call", R"({"progid":"TalvoUtility.String","method":"Value"})");
  EXPECT_EQ(value.status, 200);
  EXPECT_EQ(value.body, Json::parse(R"({"result":"","args":[]})"));
}

TEST_F(TalvoServe, BatchAnswersEveryResultInOrder) {
  // Expects one result per call, in the order the calls were sent, each echoing its own arguments.
  Answer batch = Post(server_->Client(), "/batch", R"({"calls":[
      {"progid":"TalvoUtility.String","method":"Add","args":["a"]},
      {"progid":"TalvoUtility.String","method":"Reset"}]})");
  EXPECT_EQ(batch.status, 200);
  EXPECT_EQ(batch.body, Json::parse(R"({"results":[{"result":{"$empty":true},"args":["a"]},
                                                  {"result":{"$empty":true},"args":[]}]})"));
}

TEST_F(TalvoServe, BatchStopsAtTheFirstFailureAndNamesIt) {
  // The unknown method sits at index 1. The batch answers with that call's 404, its index and its
  // error number, and the expected body has no "results" member.
  Answer batch = Post(server_->Client(), "/batch", R"({"calls":[
      {"progid":"TalvoUtility.String","method":"Add","args":["a"]},
      {"progid":"TalvoUtility.String","method":"Shout"},
      {"progid":"TalvoUtility.String","method":"Add","args":["b"]}]})");
  EXPECT_EQ(batch.status, 404);
  EXPECT_EQ(batch.body["index"], 1);
  EXPECT_EQ(batch.body["error"]["number"], 438);
  EXPECT_FALSE(batch.body.contains("results"));
}

TEST_F(TalvoServe, MalformedBatchRunsNothing) {
  // The second call is malformed: the batch is refused before the first runs.
  Answer batch = Post(server_->Client(), "/batch", R"({"calls":[
      {"progid":"TalvoUtility.String","method":"Add","args":["a"]},
      {"progid":"TalvoUtility.String","method":"Add","args":[{"$int16":"x"}]}]})");
  EXPECT_EQ(batch.status, 400);
  // The description gives the path of the bad member, calls[1].args[0].$int16, so a client can
  // find the exact argument that was refused.
  EXPECT_NE(batch.body["error"]["description"].get<std::string>().find("calls[1].args[0].$int16"),
            std::string::npos);
}

// Describes one bad request, the status and error number it must produce, and a fragment its
// description must contain.
struct BadRequest {
  const char* name;
  const char* path;
  const char* body;
  int status;
  // Compared with error.number, and also formatted as hex to check error.hex.
  int32_t number;
  const char* description;
};
// Test logs name a case by its name, not by its bytes.
void PrintTo(const BadRequest& c, std::ostream* os) {
  *os << c.name;
}

// Each description is matched as a substring, not as the whole text. business_failure gives its
// number as an unsigned literal cast to int32_t, so its expected hex is "0x80040300". Even an
// unknown path answers with the JSON error shape.
const BadRequest kBadRequests[] = {
    {"malformed_json", "/call", "{\"progid\":", 400, 5, "malformed JSON"},
    {"not_an_object", "/call", "[1]", 400, 5, "expected an object"},
    {"number_out_of_range", "/call",
     R"({"progid":"TalvoUtility.String","method":"Add","args":[1e400]})", 400, 5,
     "number overflow"},
    {"missing_method", "/call", R"({"progid":"TalvoUtility.String"})", 400, 5,
     "\"method\" is missing"},
    {"unknown_member", "/call", R"({"progid":"TalvoUtility.String","method":"Value","x":1})", 400,
     5, "unexpected member \"x\""},
    {"args_not_array", "/call", R"({"progid":"TalvoUtility.String","method":"Add","args":"x"})",
     400, 5, "request.args: expected an array"},
    {"bad_argument", "/call",
     R"({"progid":"TalvoUtility.String","method":"Add","args":[{"$x":1}]})", 400, 5,
     "request.args[0].$x: unknown tag"},
    {"wrong_argument_count", "/call",
     R"({"progid":"TalvoUtility.String","method":"Add","args":[]})", 400, 450,
     "takes 1 arguments, 0 given"},
    {"wrong_argument_kind", "/call",
     R"({"progid":"TalvoUtility.String","method":"Add","args":[[1]]})", 400, 13, "Type mismatch"},
    {"unknown_component", "/call", R"({"progid":"Nope.Nothing","method":"X"})", 404, 429,
     "no component is registered as 'Nope.Nothing'"},
    {"unknown_method", "/call", R"({"progid":"TalvoUtility.String","method":"Shout"})", 404, 438,
     "has no method 'Shout'"},
    {"business_failure", "/call",
     R"({"progid":"TalvoContract.Contract","method":"IsLinePresent","args":[1]})", 422,
     static_cast<int32_t>(0x80040300u), "does not exist or cannot be read"},
    {"batch_without_calls", "/batch", R"({"call":[]})", 400, 5, "expected {\"calls\""},
    {"unknown_path", "/nowhere", "{}", 404, 5, "No such endpoint: POST /nowhere"},
};

// Inherits the shared-server fixture, so every case in the table runs against one server started
// for this suite.
class TalvoServeBadRequest : public TalvoServe, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(TalvoServeBadRequest, AnswersAJsonFailureWithItsStatus) {
  const BadRequest& bad = GetParam();
  Answer answer = Post(server_->Client(), bad.path, bad.body);
  EXPECT_EQ(answer.status, bad.status) << answer.body.dump();
  const Json& error = answer.body["error"];
  EXPECT_EQ(error["number"], bad.number) << answer.body.dump();
  // Sixteen bytes hold "0x", eight hex digits and the terminator. The unsigned cast prints a
  // negative number as its 32-bit pattern, so business_failure gives "0x80040300", while 5 gives
  // "0x5" with no padding. The server's "hex" member must match exactly.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", static_cast<uint32_t>(bad.number));
  EXPECT_EQ(error["hex"], hex);
  // The source must be a non-empty string.
  EXPECT_TRUE(error["source"].is_string() && !error["source"].get<std::string>().empty());
  EXPECT_NE(error["description"].get<std::string>().find(bad.description), std::string::npos)
      << answer.body.dump();
  // Whatever the request did, the server is still there.
  EXPECT_EQ(Get(server_->Client(), "/health").status, 200);
}

// The name generator uses each case's table name as its test name.
INSTANTIATE_TEST_SUITE_P(Http, TalvoServeBadRequest, ::testing::ValuesIn(kBadRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TalvoServe, OversizedBodyIsRefusedWith413) {
  // Five thousand 'x' characters push the body past the 4096-byte limit on their own, whatever the
  // rest of the request adds.
  std::string big = R"({"progid":"TalvoUtility.String","method":"Add","args":[")" +
                    std::string(5000, 'x') + "\"]}";
  auto result = server_->Client().Post("/call", big, "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 413);
  // The refusal states the limit, and the health check after it shows the server kept running.
  EXPECT_NE(result->body.find("larger than 4096 bytes"), std::string::npos) << result->body;
  EXPECT_EQ(Get(server_->Client(), "/health").status, 200);
}

TEST_F(TalvoServe, ChunkedBodyIsRefusedUnread) {
  // A chunked body has no declared length to check against the limit.  The
  // server answers 411 without reading it; a client still writing may see
  // the connection close before it reads the answer, so it tries again.
  std::string body = R"({"progid":"TalvoUtility.String","method":"Value"})";
  // This content provider declares no length, so httplib sends the body chunked.
  auto post = [&] {
    return server_->Client().Post(
        "/call",
        [&body](size_t offset, httplib::DataSink& sink) {
          sink.write(body.data(), body.size());
          sink.done();
          return true;
        },
        "application/json");
  };
  httplib::Result result = post();
  // Retries only while no answer has arrived, up to five attempts in all.
  for (int attempt = 1; attempt < 5 && !result; ++attempt) result = post();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 411);
  // The answer names the Content-Length header the server requires.
  EXPECT_NE(result->body.find("Content-Length"), std::string::npos) << result->body;
  EXPECT_EQ(Get(server_->Client(), "/health").status, 200);
}

TEST(TalvoServeToken, EveryRequestNeedsTheToken) {
  ScratchFolder folder;
  // Uses a server of its own, because the shared server runs without a token.
  Server server(folder, {"--token", "s3cret"});
  EXPECT_EQ(Get(server.Client(), "/health").status, 401);
  EXPECT_EQ(Get(server.Client("wrong"), "/health").status, 401);
  // A prefix of the token is refused as well, so only the whole token is accepted.
  EXPECT_EQ(Get(server.Client("s3cre"), "/health").status, 401);
  Answer refused =
      Post(server.Client(), "/call", R"({"progid":"TalvoUtility.String","method":"Value"})");
  EXPECT_EQ(refused.status, 401);
  // The refusal uses the same JSON error shape, and its description mentions the access token.
  EXPECT_NE(refused.body["error"]["description"].get<std::string>().find("access token"),
            std::string::npos);
  EXPECT_EQ(Get(server.Client("s3cret"), "/health").status, 200);
  EXPECT_EQ(
      Post(server.Client("s3cret"), "/call", R"({"progid":"TalvoUtility.String","method":"Value"})")
          .status,
      200);
}

TEST(TalvoServeToken, TheTokenMayComeFromTheConfiguration) {
  ScratchFolder folder;
  // Writes a config file whose SERVE section supplies the Token value, and the server takes its
  // token from there.
  std::string config = folder.Write(
      "talvo.xml",
      R"(<talvo><section name="SERVE"><value key="Token">from-config</value></section></talvo>)");
  Server server(folder, {"--config", config});
  EXPECT_EQ(Get(server.Client(), "/health").status, 401);
  EXPECT_EQ(Get(server.Client("from-config"), "/health").status, 200);
}

TEST(TalvoServeToken, RefusesANonLoopbackAddressWithoutAToken) {
  ScratchFolder folder;
  // The hosts cover the IPv4 and IPv6 wildcards, one specific address and a host name. Each one
  // must make the process exit with code 2 and name the refused host on stderr.
  for (const char* host : {"0.0.0.0", "::", "192.0.2.1", "example.org"}) {
    testing::Finished refused =
        testing::RunTalvo({"serve", "--host", host, "--port", "0"}, folder.path().string());
    EXPECT_EQ(refused.exit_code, 2) << host;
    EXPECT_NE(refused.err.find("refusing to listen on " + std::string(host)), std::string::npos)
        << refused.err;
  }
}

TEST(TalvoServeStop, StopsGracefullyOnSigterm) {
  ScratchFolder folder;
  Server server(folder);
  // Confirms the server answers before it is stopped, so the stop acts on a running server.
  EXPECT_EQ(Get(server.Client(), "/health").status, 200);
  testing::Finished stopped = server.Stop();
  // A graceful stop means exit code 0 and the "stopped" line on stderr.
  EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
  EXPECT_NE(stopped.err.find("talvo serve: stopped"), std::string::npos) << stopped.err;
}

// A batch runs in one transaction: a failing call rolls back what the calls
// before it wrote; a batch that succeeds commits.  On the test engine, in a
// database of its own made by `talvo init`.
TEST(TalvoServeTransaction, BatchCommitsOnlyWhenEveryCallSucceeds) {
  std::string why_not;
  testing::TestDatabase* database = testing::TestDatabase::Get(&why_not);
  // Skips the test when no test database is available, giving the reason that Get filled in.
  if (!database) GTEST_SKIP() << why_not;
  ScratchFolder folder;
  // The process id and a random suffix make the scratch database name differ between concurrent
  // runs.
  std::string text =
      database->CreateScratchDatabase("talvo_serve_" + std::to_string(::getpid()) + "_" +
                                      std::to_string(std::random_device()() % 100000));
  std::string config = folder.Write(
      "talvo.xml", "<talvo><connection name=\"Ledra\">" + text + "</connection></talvo>");
  // `talvo init` must exit with 0 before the server starts on this configuration.
  ASSERT_EQ(testing::RunTalvo({"--config", config, "init"}, folder.path().string()).exit_code, 0);
  // Opens its own connection, separate from the server's, so the count shows only what the
  // server's transactions made visible to other connections.
  auto count_headers = [&] {
    db::ConnectionPtr connection = db::OpenConnection(db::ConnectionSettings{text});
    db::RecordsetPtr rows = connection->Open("SELECT COUNT(*) FROM CONTRACTHEADER");
    int32_t count = rows->Field(0).ToLong();
    rows->Close();
    connection->Close();
    return count;
  };
  {
    Server server(folder, {"--config", config});
    Answer health = Get(server.Client(), "/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body["database"], "ok");
    // The first call creates a header, and the second updates header 987654, which does not exist
    // here. A count of 0 afterwards shows that the first call's insert was rolled back with the
    // batch.
    Answer failed = Post(server.Client(), "/batch", R"({"calls":[
        {"progid":"TalvoContractMTS.Contract","method":"CreateContractHeader","args":[{"TITLE":"kept?"}]},
        {"progid":"TalvoContractMTS.Contract","method":"UpdateContractHeader",
         "args":[987654,{"TITLE":"x"}]}]})");
    EXPECT_EQ(failed.status, 422);
    EXPECT_EQ(failed.body["index"], 1);
    EXPECT_EQ(failed.body["error"]["number"], -2147218976);
    EXPECT_EQ(count_headers(), 0);

    // Both calls succeed, so the new header is committed and becomes visible to count_headers.
    Answer committed = Post(server.Client(), "/batch", R"({"calls":[
        {"progid":"TalvoContractMTS.Contract","method":"CreateContractHeader","args":[{"TITLE":"a"}]},
        {"progid":"TalvoContract.Contract","method":"IsLinePresent","args":[1]}]})");
    EXPECT_EQ(committed.status, 200) << committed.body.dump();
    // CreateContractHeader's result is the new header's id, which is then used to read the title
    // back.
    int32_t id = committed.body["results"][0]["result"].get<int32_t>();
    EXPECT_EQ(count_headers(), 1);
    Answer read =
        Post(server.Client(), "/call",
             R"({"progid":"TalvoContract.Contract","method":"GetContractHeaderDetails","args":[)" +
                 std::to_string(id) + R"(,["TITLE"]]})");
    EXPECT_EQ(read.body["result"]["TITLE"], "a");
  }
  // Runs after the server's scope has ended, releasing the pooled connections count_headers
  // opened.
  db::ClosePooledConnections();
}

}  // namespace
}  // namespace talvo
