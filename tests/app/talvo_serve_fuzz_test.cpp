// Hostile arguments against the real program: array bounds whose element
// count overflows (once a crash of the whole server), and a deterministic
// stream of random and hostile JSON values fed to `talvo serve` as call
// arguments, after which the server must still answer.
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/json_codec.h"
#include "foundation/data_access/connection.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/talvo_process.h"
#include "tests/support/talvo_server.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

using json::Json;
using testing::BackgroundServer;
using testing::ScratchFolder;

// Bounds that overflowed the element count (to 0, so that no items passed
// the check), or that asked for 2^32 indexes to walk.
const char* const kHugeArrays[] = {
    R"({"$array":{"bounds":[[-2147483648,2147483647],[-2147483648,2147483647]],"items":[]}})",
    R"({"$array":{"bounds":[[0,-1],[-2147483648,2147483647]],"items":[]}})",
    R"({"$array":{"bounds":[[-2147483648,2147483647]],"items":[]}})",
};

TEST(TalvoHostileArguments, HugeArrayBoundsAreAUsageErrorOfTheCall) {
  ScratchFolder folder;
  // init gives the scratch folder a site of its own for the calls below.
  ASSERT_EQ(testing::RunTalvo({"init"}, folder.path().string()).exit_code, 0);  // a site of its own
  for (const char* array : kHugeArrays) {
    testing::Finished run = testing::RunTalvo({"call", "MerexLibrary.Utilities", "SqlText", array},
                                              folder.path().string());
    // Exit code 2 is the usage error. The message names the argument path down to bounds and the
    // 16777216 limit.
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("args[0].$array.bounds"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("larger than the limit of 16777216"), std::string::npos) << run.err;
  }
}

// The same bounds over HTTP must answer 400 with the same argument path, within 5 seconds, and
// /health must still answer 200 after each one.
TEST(TalvoHostileArguments, HugeArrayBoundsAreABadRequestAndTheServerLives) {
  ScratchFolder folder;
  BackgroundServer server(folder);
  for (const char* array : kHugeArrays) {
    const std::string body =
        R"({"progid":"TalvoUtility.String","method":"Add","args":[)" + std::string(array) + "]}";
    const auto started = std::chrono::steady_clock::now();
    auto answer = server.Client().Post("/call", body, "application/json");
    ASSERT_TRUE(answer) << "no answer: the server died on " << array;
    EXPECT_EQ(answer->status, 400) << answer->body;
    EXPECT_NE(answer->body.find("args[0].$array.bounds"), std::string::npos) << answer->body;
    // Refused from the bounds alone, not after walking 2^32 indexes (a
    // generous margin: this is no timing test).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    auto health = server.Client().Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
  }
}

// Random and hostile JSON values, the same for every run (fixed seed).
class HostileValues {
 public:
  // Every choice goes through Pick on this generator, so one seed always gives the same sequence
  // of values.
  explicit HostileValues(uint32_t seed) : random_(seed) {}

  // Past depth 3 only scalars are made. Otherwise three picks in ten give a scalar and each other
  // kind one in ten, the default taking the remaining one; for example, a pick of 6 gives an array
  // of 0 to 4 values one level deeper.
  Json Value(int depth = 0) {
    if (depth > 3) return Scalar();
    switch (Pick(10)) {
      case 0:
      case 1:
      case 2:
        return Scalar();
      case 3:
        return Text();
      case 4:
        return Tagged(depth);
      case 5:
        return HostileArray(depth);
      case 6: {
        Json array = Json::array();
        for (int n = Pick(5); n > 0; --n) array.push_back(Value(depth + 1));
        return array;
      }
      case 7: {
        Json object = Json::object();
        for (int n = Pick(4); n > 0; --n) object[Key()] = Value(depth + 1);
        return object;
      }
      case 8:
        return Nested();
      default:
        return Number();
    }
  }

  // Returns a value from 0 to count - 1; count must be positive, which every caller's constant or
  // array size is.
  int Pick(int count) { return static_cast<int>(random_() % static_cast<uint32_t>(count)); }

 private:
  template <class T, size_t N>
  const T& OneOf(const T (&choices)[N]) {
    return choices[Pick(static_cast<int>(N))];
  }

  Json Number() {
    static const double kNumbers[] = {
        0,     -0.0,   1,      -1,  2147483647, -2147483648.0, 2147483648.0, 9.2e18, -9.3e18,
        1e300, -1e300, 5e-324, 0.1, 46367.5,    2958466,       -657435,      1e15};
    const double number = OneOf(kNumbers);
    // Whole numbers below 9e18 in size become int64, so the JSON holds an integer. For example,
    // 2147483648.0 is sent as the integer 2147483648, -0.0 as 0, and 46367.5 stays a double.
    if (number == static_cast<double>(static_cast<int64_t>(number)) && std::abs(number) < 9e18) {
      return Json(static_cast<int64_t>(number));
    }
    return Json(number);
  }

  // Null, a boolean, a number or a text, each chosen one time in four.
  Json Scalar() {
    switch (Pick(4)) {
      case 0:
        return Json();
      case 1:
        return Json(Pick(2) == 0);
      case 2:
        return Number();
      default:
        return Text();
    }
  }

  // Column-like names mixed with tag names, an empty key and keys holding punctuation and quotes.
  std::string Key() {
    static const char* const kKeys[] = {
        "TITLE",  "MINAMOUNT", "CATEGORYID", "EXPIRYDATE", "PRICE",        "QUANTITY", "$int16",
        "$array", "",          "a;b",        "TITLE'--",   "CURRENCYCODE", "UNKNOWNX", "$when"};
    return OneOf(kKeys);
  }

  Json Text() {
    static const char* const kTexts[] = {"",
                                         "x",
                                         "12x",
                                         "NaN",
                                         "Infinity",
                                         "-inf",
                                         "1e400",
                                         "2026-02-30",
                                         "9999-12-31 23:59:59",
                                         "0099-01-01",
                                         "'; DROP TABLE X;--",
                                         "\\",
                                         "ÄÖÜ€",
                                         "  12  ",
                                         "&H7FFFFFFF"};
    // One pick in six gives a text with an embedded NUL, one in six a long run of x, and the rest
    // a text from the list.
    switch (Pick(6)) {
      case 0:
        // The explicit length of 10 keeps the NUL and the part after it; a plain char pointer
        // would stop at the NUL.
        return Json(std::string("nul\0inside", 10));
      case 1:
        return Json(
            std::string(static_cast<size_t>(20000 + Pick(40000)), 'x'));  // within the body limit
      default:
        return Json(OneOf(kTexts));
    }
  }

  // Deeper than the decoder allows, now and then.
  Json Nested() {
    // A scalar wrapped 50 to 79 times, each layer either a one-element array or an object with the
    // key "A".
    Json value = Scalar();
    for (int n = 50 + Pick(30); n > 0; --n)
      value = Pick(2) ? Json::array({value}) : Json{{"A", value}};
    return value;
  }

  Json HostileArray(int depth) {
    static const int64_t kBounds[] = {0,        -1,       1,    2147483647, -2147483648, 2147483646,
                                      16777215, 16777216, 4096, 3000000000, -3000000000};
    Json bounds = Json::array();
    const int dimensions = 1 + Pick(3);  // three dimensions are refused too
    int64_t count = 1;
    for (int d = 0; d < dimensions; ++d) {
      int64_t lower = OneOf(kBounds);
      // One time in three the upper bound lies within one of the lower, so small and empty extents
      // come up often.
      int64_t upper = Pick(3) == 0 ? lower + Pick(3) - 1 : OneOf(kBounds);
      bounds.push_back(Json::array({lower, upper}));
      // Each extent is clamped to 0..8 before multiplying, so the item count stays small while the
      // bounds can still declare huge arrays. For example, [0,-1] gives 0, [4096,4097] gives 2,
      // and [0,16777215] gives 8.
      count *= std::max<int64_t>(0, std::min<int64_t>(upper - lower + 1, 8));
    }
    Json items = Json::array();
    // Half the time the items match the clamped count; otherwise there are 0 to 2 items, usually
    // not matching the bounds.
    for (int64_t n = Pick(2) ? count : Pick(3); n > 0; --n) items.push_back(Value(depth + 1));
    return Json{{"$array", Json{{"bounds", bounds}, {"items", items}}}};
  }

  // A tag from the list with a body of one of five kinds. One value in eight also gets an extra
  // key next to the tag.
  Json Tagged(int depth) {
    static const char* const kTags[] = {"$empty",  "$missing",  "$nothing", "$int16",
                                        "$double", "$currency", "$date",    "$bytes",
                                        "$dict",   "$object",   "$when",    "$array"};
    const std::string tag = OneOf(kTags);
    Json body;
    switch (Pick(5)) {
      case 0:
        body = Json(true);
        break;
      case 1:
        body = Number();
        break;
      case 2:
        body = Text();
        break;
      case 3:
        // A one-element array holding a pair of values one level deeper.
        body = Json::array({Json::array({Value(depth + 1), Value(depth + 1)})});
        break;
      default: {
        static const char* const kSpecial[] = {
            "NaN", "Infinity", "-Infinity", "12.34567", "c3", "2026-12-11", "9223372036854775807"};
        body = Json(OneOf(kSpecial));
      }
    }
    Json tagged = Json{{tag, body}};
    if (Pick(8) == 0) tagged["extra"] = 1;
    return tagged;
  }

  std::mt19937 random_;
};

// arguments is the number of arguments the method is called with most of the time.
struct Target {
  const char* progid;
  const char* method;
  int arguments;
};

// Methods that write, read by arrays of names and keys, render literals,
// and plain ones; each is called with its own number of arguments most of
// the time, and with another now and then.
const Target kTargets[] = {
    {"TalvoUtility.String", "Add", 1},
    {"MerexLibrary.Utilities", "SqlText", 1},
    {"MerexLibrary.Utilities", "SqlDate", 1},
    {"MerexLibrary.Utilities", "SqlDouble", 1},
    {"TalvoContract.Contract", "GetAllLinesFromHeader", 2},
    {"TalvoContract.Contract", "getMultipleContractHeaderFields", 2},
    {"TalvoContract.Contract", "GetContractHeaderDetails", 2},
    {"TalvoContract.Contract", "IsLinePresent", 1},
    {"TalvoContractMTS.Contract", "CreateContractHeader", 1},
    {"TalvoContractMTS.Contract", "UpdateContractHeader", 2},
    {"Merex.ReferentialChecker", "ReferenceExists", 4},
};

Json CallOf(HostileValues& values, const Target& target) {
  Json args = Json::array();
  // One call in six gets 0 to 4 arguments instead of the target's own count.
  const int count = values.Pick(6) == 0 ? values.Pick(5) : target.arguments;
  for (int n = 0; n < count; ++n) {
    // Header 1 exists after the first successful create: a fair share of
    // the calls reach the method body with a real row.
    args.push_back(n == 0 && values.Pick(2) == 0 ? Json(1) : values.Value());
  }
  return Json{{"progid", target.progid}, {"method", target.method}, {"args", args}};
}

TEST(TalvoServeFuzz, SurvivesRandomAndHostileArguments) {
  std::string why_not;
  // Without a test database the test is skipped, and the reason is passed on.
  testing::TestDatabase* database = testing::TestDatabase::Get(&why_not);
  if (!database) GTEST_SKIP() << why_not;
  ScratchFolder folder;
  // The database name includes the process ID and a random suffix, so runs at the same time do not
  // share a database.
  const std::string text =
      database->CreateScratchDatabase("talvo_fuzz_" + std::to_string(::getpid()) + "_" +
                                      std::to_string(std::random_device()() % 100000));
  const std::string config = folder.Write(
      "talvo.xml", "<talvo><connection name=\"Ledra\">" + text + "</connection></talvo>");
  ASSERT_EQ(testing::RunTalvo({"--config", config, "init"}, folder.path().string()).exit_code, 0);
  {
    // The server lives in this block, so it is stopped before the pooled connections are closed
    // below.
    BackgroundServer server(folder, {"--config", config});
    httplib::Client client = server.Client();
    auto created = client.Post(
        "/call", R"({"progid":"TalvoContractMTS.Contract","method":"CreateContractHeader",
                     "args":[{"TITLE":"fuzzed","MINAMOUNT":5}]})",
        "application/json");
    ASSERT_TRUE(created);
    // This create has to succeed, because the calls below pass 1 as a first argument and expect
    // that header to exist.
    ASSERT_EQ(created->status, 200) << created->body;

    // A fixed seed makes the 300 requests the same on every run, so a failing request can be
    // reproduced.
    HostileValues values(20261212);
    // Any other status, such as 500, fails the expectation below.
    const std::set<int> expected = {200, 400, 403, 404, 413, 422};
    std::map<int, int> statuses;
    constexpr int kRequests = 300;
    for (int request = 0; request < kRequests; ++request) {
      std::string body;
      const char* path = "/call";
      // One request in ten is a batch of 1 to 3 calls sent to /batch.
      if (values.Pick(10) == 0) {
        Json calls = Json::array();
        for (int n = 1 + values.Pick(3); n > 0; --n) {
          calls.push_back(CallOf(values, kTargets[values.Pick(std::size(kTargets))]));
        }
        body = json::Dump(Json{{"calls", calls}});
        path = "/batch";
      } else {
        body = json::Dump(CallOf(values, kTargets[values.Pick(std::size(kTargets))]));
      }
      auto answer = client.Post(path, body, "application/json");
      // No answer means the server died or hung; its error output so far is attached.
      ASSERT_TRUE(answer) << "request " << request << " got no answer: " << body.substr(0, 2000)
                          << "\n"
                          << server.ErrorSoFar();
      ++statuses[answer->status];
      EXPECT_TRUE(expected.count(answer->status))
          << "request " << request << " answered " << answer->status << ": "
          << answer->body.substr(0, 2000) << "\nfor " << body.substr(0, 2000);
      // Refusals and failures must also answer with a body that parses as JSON.
      EXPECT_NO_THROW(json::ParseDocument(answer->body)) << answer->body.substr(0, 2000);
    }

    // The stream reached the methods (answers and method failures), not
    // only the decoder's refusals.
    std::string seen;
    for (const auto& [status, count] : statuses) {
      seen += " " + std::to_string(status) + "x" + std::to_string(count);
    }
    // Each of these statuses must come up more than 10 times out of 300.
    for (int status : {200, 400, 422}) EXPECT_GT(statuses[status], 10) << seen;
    std::cerr << "statuses:" << seen << "\n";

    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // The header the fuzzing could touch still reads back as a header.
    auto read = client.Post(
        "/call", R"({"progid":"TalvoContract.Contract","method":"GetContractHeaderDetails",
                     "args":[1,["TITLE","MINAMOUNT"]]})",
        "application/json");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200) << read->body;
    // A clean exit code shows that the fuzzing left the server able to shut down normally.
    testing::Finished stopped = server.Stop();
    EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
  }
  // Releases the test process's own pooled database connections once the server has stopped.
  db::ClosePooledConnections();
}

}  // namespace
}  // namespace talvo
