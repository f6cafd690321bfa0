// `talvo serve` under clients that misbehave or are merely careless: a
// second server on a busy port, slow senders, bodies declared too large,
// form content types, blank tokens, wrong methods and a database that is
// not there.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "app/json_codec.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/talvo_process.h"
#include "tests/support/talvo_server.h"

namespace talvo {
namespace {

using testing::BackgroundServer;
using testing::RawConnection;
using testing::ScratchFolder;

TEST(TalvoServePort, ASecondServerOnABusyPortRefusesToStart) {
  ScratchFolder folder;
  BackgroundServer first(folder);
  // A server that did start (and would take a share of the requests) is
  // stopped after a while, and fails the test.
  testing::TalvoProcess process({"serve", "--port", std::to_string(first.port())},
                                folder.path().string());
  process.AwaitError("cannot listen");
  testing::Finished second = process.Stop();
  EXPECT_EQ(second.exit_code, 1) << second.err;
  EXPECT_NE(second.err.find("port in use"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("--port"), std::string::npos) << second.err;
  auto health = first.Client().Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

// Sends one more header byte on every connection now and then, never
// finishing the headers: each connection stays busy for as long as the
// server lets it.
class Trickler {
 public:
  Trickler(int port, size_t count, const std::string& source) {
    for (size_t i = 0; i < count; ++i) {
      connections_.push_back(std::make_unique<RawConnection>(port, source));
      connections_.back()->Send("GET /health HTTP/1.1\r\n");
    }
    thread_ = std::thread([this] {
      while (!stop_) {
        for (auto& connection : connections_) connection->Send("X");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
    });
  }
  ~Trickler() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::unique_ptr<RawConnection>>& connections() { return connections_; }

 private:
  std::vector<std::unique_ptr<RawConnection>> connections_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(TalvoServeSlowClients, SlowHeaderSendersDoNotShutOutOtherRequests) {
  ScratchFolder folder;
  BackgroundServer server(folder);
  // From the same address as the request that follows, and from another.
  Trickler same(server.port(), 16, "127.0.0.1");
  Trickler other(server.port(), 16, "127.0.0.2");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 3; ++i) {
    auto health = server.Client().Get("/health");
    ASSERT_TRUE(health) << "no answer while slow clients hold connections";
    EXPECT_EQ(health->status, 200);
  }
}

TEST(TalvoServeSlowClients, OneAddressHoldsAtMostItsShareOfConnections) {
  ScratchFolder folder;
  BackgroundServer server(folder, {"--max-client-connections", "4"});
  Trickler greedy(server.port(), 6, "127.0.0.2");
  int refused = 0;
  for (auto& connection : greedy.connections()) {
    bool closed = false;
    std::string answer = connection->Receive(300, &closed);
    if (answer.find("HTTP/1.1 429") == 0 && answer.find("at most 4") != std::string::npos) {
      ++refused;
    }
  }
  EXPECT_EQ(refused, 2);
  auto health = server.Client().Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

TEST(TalvoServeSlowClients, HeadersThatNeverEndAreCutOff) {
  ScratchFolder folder;
  BackgroundServer server(folder, {"--header-timeout", "1"});
  RawConnection slow(server.port());
  slow.Send("GET /health HTTP/1.1\r\n");
  bool cut_off = false;
  for (int round = 0; round < 40 && !cut_off; ++round) {  // up to about 8 s
    slow.Send("X");
    slow.Receive(200, &cut_off);
  }
  EXPECT_TRUE(cut_off) << "a client trickling header bytes kept its connection";
}

// A worker looks for a kept-alive connection's next request for a while
// before it sleeps: requests that come at once, after a pause, or two in
// one write are all answered on the same connection, whatever the wait.
TEST(TalvoServeKeepAlive, RequestsComeAtOnceAfterAPauseOrTogether) {
  ScratchFolder folder;
  for (const char* spin_wait : {"0", "50", "10000"}) {
    SCOPED_TRACE(spin_wait);
    BackgroundServer server(folder, {"--spin-wait", spin_wait});
    RawConnection client(server.port());
    const std::string health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    auto answers = [](const std::string& received) {
      size_t count = 0;
      for (size_t at = received.find("HTTP/1.1 200"); at != std::string::npos;
           at = received.find("HTTP/1.1 200", at + 1)) {
        ++count;
      }
      return count;
    };
    bool closed = false;
    ASSERT_TRUE(client.Send(health));
    EXPECT_EQ(answers(client.Receive(300, &closed)), 1u);
    ASSERT_TRUE(client.Send(health));  // while the worker may still be looking
    EXPECT_EQ(answers(client.Receive(300, &closed)), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // after it slept
    ASSERT_TRUE(client.Send(health + health));
    EXPECT_EQ(answers(client.Receive(300, &closed)), 2u);
    EXPECT_FALSE(closed);
  }
  testing::Finished refused =
      testing::RunTalvo({"serve", "--spin-wait", "-1"}, folder.path().string());
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_NE(refused.err.find("--spin-wait"), std::string::npos) << refused.err;
}

TEST(TalvoServeBody, ADeclaredBodyAboveTheLimitIsRefusedBeforeItIsSent) {
  ScratchFolder folder;
  BackgroundServer server(folder);
  RawConnection client(server.port());
  client.Send(
      "POST /call HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: 1073741824\r\n\r\n");
  // Nothing of the body is sent: the answer must not wait for it.
  std::string answer = client.Receive(3000);
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
  EXPECT_NE(answer.find("larger than 1048576 bytes"), std::string::npos) << answer;
}

TEST(TalvoServeBody, OnlyAJsonContentTypeIsReadAndUpToTheLimit) {
  // Forms and text are what a web page can send across sites without
  // asking; JSON, with or without a charset, is read whole above the 8 KiB
  // the HTTP library allows form bodies.
  ScratchFolder folder;
  BackgroundServer server(folder);
  std::string text(20000, 'x');
  std::string body = R"({"progid":"TalvoUtility.String","method":"Add","args":[")" + text + "\"]}";
  for (const char* type :
       {"application/x-www-form-urlencoded", "text/plain", "multipart/form-data; boundary=x"}) {
    auto result = server.Client().Post("/call", body, type);
    ASSERT_TRUE(result) << type;
    EXPECT_EQ(result->status, 415) << type << ": " << result->body;
  }
  for (const char* type : {"application/json", "Application/JSON; charset=utf-8"}) {
    auto result = server.Client().Post("/call", body, type);
    ASSERT_TRUE(result) << type;
    EXPECT_EQ(result->status, 200) << type << ": " << result->body;
    EXPECT_EQ(json::ParseDocument(result->body)["args"][0], text) << type;
  }
}

TEST(TalvoServeToken, ABlankTokenInTheEnvironmentCountsAsNone) {
  ScratchFolder folder;
  BackgroundServer server(folder, {}, {"TALVO_SERVE_TOKEN=   "});
  auto health = server.Client().Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200) << health->body;
  // ... so it does not open a public address either.
  testing::TalvoProcess refused({"serve", "--host", "0.0.0.0", "--port", "0"},
                                folder.path().string(), {"TALVO_SERVE_TOKEN= "});
  testing::Finished finished = refused.Wait();
  EXPECT_EQ(finished.exit_code, 2) << finished.err;
  EXPECT_NE(finished.err.find("without an access token"), std::string::npos) << finished.err;
}

TEST(TalvoServeToken, ATokenOnTheCommandLineIsWarnedAbout) {
  ScratchFolder folder;
  testing::TalvoProcess process({"serve", "--port", "0", "--token", "s3cret"},
                                folder.path().string());
  EXPECT_TRUE(process.AwaitError("listening on"));
  EXPECT_NE(process.ErrorSoFar().find("shows in the process list"), std::string::npos)
      << process.ErrorSoFar();
  EXPECT_EQ(process.ErrorSoFar().find("s3cret"), std::string::npos);
}

TEST(TalvoServeRoutes, AWrongMethodOnAKnownPathAnswers405) {
  ScratchFolder folder;
  BackgroundServer server(folder);
  auto get_call = server.Client().Get("/call");
  ASSERT_TRUE(get_call);
  EXPECT_EQ(get_call->status, 405);
  EXPECT_EQ(get_call->get_header_value("Allow"), "POST");
  auto post_health = server.Client().Post("/health", "{}", "application/json");
  ASSERT_TRUE(post_health);
  EXPECT_EQ(post_health->status, 405);
  EXPECT_EQ(post_health->get_header_value("Allow"), "GET");
  auto nowhere = server.Client().Get("/nowhere");
  ASSERT_TRUE(nowhere);
  EXPECT_EQ(nowhere->status, 404);
}

TEST(TalvoServeHealth, AnUnreachableDatabaseAnswers503) {
  ScratchFolder folder;
  std::string config = folder.Write(
      "talvo.xml",
      "<talvo><connection name=\"Ledra\">sqlite:no/such/folder/talvo.db</connection></talvo>");
  BackgroundServer server(folder, {"--config", config});
  auto health = server.Client().Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503) << health->body;
  EXPECT_EQ(json::ParseDocument(health->body)["status"], "unavailable");
}

}  // namespace
}  // namespace talvo
