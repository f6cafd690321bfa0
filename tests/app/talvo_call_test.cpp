// The talvo program run as a user runs it: call, components and the help
// texts, with their output streams and exit codes.
#include <gtest/gtest.h>

#include <ostream>

#include "app/json_codec.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/talvo_process.h"
#include "tests/support/talvo_server.h"

namespace talvo {
namespace {

using testing::Finished;
using testing::RunTalvo;
using testing::ScratchFolder;

class TalvoProgram : public ::testing::Test {
 protected:
  // Runs the talvo executable in a new process, with the scratch folder as its working directory,
  // and returns its exit code and both captured streams. Only files in that folder carry over from
  // one run to the next.
  Finished Run(const std::vector<std::string>& args) { return RunTalvo(args, folder_.path()); }
  ScratchFolder folder_;
};

// Add returns nothing, which the codec encodes as {"$empty":true}, and "args" echoes the arguments
// as they stand once the method has returned.
TEST_F(TalvoProgram, CallPrintsTheResultAndTheArgumentsAfterTheCall) {
  Finished added = Run({"call", "TalvoUtility.String", "Add", R"("x")"});
  EXPECT_EQ(added.exit_code, 0) << added.err;
  EXPECT_EQ(added.out, "{\"result\":{\"$empty\":true},\"args\":[\"x\"]}\n");
  EXPECT_EQ(added.err, "");

  // Each run is a new process with a new accumulator, so Value returns the empty text even though
  // the run above added "x".
  Finished value = Run({"call", "TalvoUtility.String", "value"});  // names ignore case
  EXPECT_EQ(value.exit_code, 0) << value.err;
  EXPECT_EQ(value.out, "{\"result\":\"\",\"args\":[]}\n");
}

// Each argument is decoded by the JSON codec before the call, and it is encoded again for the
// "args" echo.
TEST_F(TalvoProgram, CallArgumentsTravelThroughTheCodec) {
  // The accumulator takes any value as text; the argument comes back in
  // the encoding of its kind.
  Finished currency = Run({"call", "TalvoUtility.String", "Add", R"({"$currency":"1.5"})"});
  EXPECT_EQ(currency.exit_code, 0) << currency.err;
  // Both sides are parsed before comparing, so key order and spacing in the output do not matter.
  // The currency comes back with four decimal places, so "1.5" becomes "1.5000".
  EXPECT_EQ(json::ParseDocument(currency.out)["args"][0],
            json::ParseDocument(R"({"$currency":"1.5000"})"));

  // "-5" must be read as a JSON number argument and not taken for a command-line option, so it
  // comes back as the number -5.
  Finished negative = Run({"call", "TalvoUtility.String", "Add", "-5"});
  EXPECT_EQ(negative.exit_code, 0) << negative.err;
  EXPECT_EQ(json::ParseDocument(negative.out)["args"][0], -5);

  // A JSON array is one argument (the accumulator refuses it as text), not
  // a list the command line splits into several.
  Finished array = Run({"call", "TalvoUtility.String", "Add", "[10,5]"});
  // A conversion the method's parameter refuses exits 2, the same code kBadCalls uses for its
  // usage and lookup failures.
  EXPECT_EQ(array.exit_code, 2) << array.err;
  EXPECT_NE(array.err.find("cannot convert Array to String"), std::string::npos) << array.err;
}

// --pretty changes only the layout. Parsing the output gives the same document as the compact
// form.
TEST_F(TalvoProgram, PrettyOutputIsTheSameJson) {
  Finished pretty = Run({"call", "--pretty", "TalvoUtility.String", "Add", R"("x")"});
  EXPECT_EQ(pretty.exit_code, 0) << pretty.err;
  // Pretty output indents keys by two spaces, so "args" must start its own line.
  EXPECT_NE(pretty.out.find("\n  \"args\""), std::string::npos) << pretty.out;
  EXPECT_EQ(json::ParseDocument(pretty.out),
            json::ParseDocument(R"({"result":{"$empty":true},"args":["x"]})"));
}

// One failing command line. name labels the test instance, args go to talvo as they stand, and
// every fragment must appear somewhere in standard error.
struct BadCall {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::vector<const char*> err_fragments;
};
// Test logs name a case by its name, not by its bytes.
void PrintTo(const BadCall& c, std::ostream* os) {
  *os << c.name;
}

// The cases run from the codec (malformed JSON, overflow, bad tags, objects) through component and
// method lookup and argument counts and kinds to the command line and its global options. Every
// case exits 2 except no_configuration, which exits 1.
const BadCall kBadCalls[] = {
    {"malformed_json",
     {"call", "TalvoUtility.String", "Add", R"("x)"},
     2,
     {"error 0x5 (5)", "source: Talvo.Json", "args[0]: malformed JSON"}},
    {"number_out_of_range",
     {"call", "TalvoUtility.String", "Add", "1e400"},
     2,
     {"source: Talvo.Json", "args[0]: malformed JSON: number overflow"}},
    {"bad_tag",
     {"call", "TalvoUtility.String", "Add", R"({"$int16":99999})"},
     2,
     {"args[0].$int16: expected a whole number"}},
    {"object_argument",
     {"call", "TalvoUtility.String", "Add", R"({"$object":"X"})"},
     2,
     {"cannot be passed as JSON"}},
    {"unknown_progid",
     {"call", "Nope.Nothing", "Add"},
     2,
     {"error 0x1AD (429)", "no component is registered as 'Nope.Nothing'"}},
    {"unknown_method",
     {"call", "TalvoUtility.String", "Shout"},
     2,
     {"error 0x1B6 (438)", "has no method 'Shout'", "Value, Add, Reset"}},
    {"too_few_arguments",
     {"call", "TalvoUtility.String", "Add"},
     2,
     {"error 0x1C2 (450)", "takes 1 arguments, 0 given"}},
    {"too_many_arguments",
     {"call", "TalvoUtility.String", "Value", "1"},
     2,
     {"error 0x1C2 (450)", "takes 0 arguments, 1 given"}},
    {"wrong_kind",
     {"call", "TalvoUtility.String", "Add", R"({"K":1})"},
     2,
     {"error 0xD (13)", "Type mismatch: cannot convert Object to String"}},
    {"missing_method", {"call", "TalvoUtility.String"}, 2, {"METHOD is required"}},
    {"no_command", {}, 2, {"A subcommand is required"}},
    {"unknown_command", {"frobnicate"}, 2, {"unknown command 'frobnicate'"}},
    {"unknown_command_after_option",
     {"--config", "site.xml", "frobnicate"},
     2,
     {"unknown command 'frobnicate'"}},
    {"bad_today",
     {"--today", "someday", "call", "TalvoUtility.String", "Value"},
     2,
     {"--today: expected"}},
    {"array_for_a_dictionary",
     {"call", "TalvoContractMTS.Contract", "UpdateContractHeader", "1", "[1]"},
     2,
     {"args[1] (values): Object required"}},
    {"text_for_a_number",
     {"call", "MerexLibrary.Utilities", "SqlLong", R"("twelve")"},
     2,
     {"args[0] (value): Type mismatch"}},
    // Without a site the call says so once, in the program's own words.
    {"no_configuration",
     {"call", "Merex.Configuration", "GetValue", R"("A")", R"("B")"},
     1,
     {"talvo call: Merex.Configuration.GetValue failed: there is no configuration file talvo.xml; "
      "run 'talvo init'"}},
};

// Parameterised fixture: the scratch folder from TalvoProgram plus one BadCall per instance.
class TalvoBadCall : public TalvoProgram, public ::testing::WithParamInterface<BadCall> {};

// Each case is a fresh process in a fresh scratch folder, so no case sees a configuration or log
// left by another.
TEST_P(TalvoBadCall, FailsWithTheExitCodeAndALaidOutError) {
  const BadCall& bad = GetParam();
  Finished finished = Run(bad.args);
  EXPECT_EQ(finished.exit_code, bad.exit_code) << finished.err;
  EXPECT_EQ(finished.out, "");  // failures never reach standard output
  // Each fragment is searched for on its own, so their order within the message is not checked.
  for (const char* fragment : bad.err_fragments) {
    EXPECT_NE(finished.err.find(fragment), std::string::npos)
        << "missing \"" << fragment << "\" in:\n"
        << finished.err;
  }
}

// Instances take their names from the cases, so each name must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Call, TalvoBadCall, ::testing::ValuesIn(kBadCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// kBadCalls checks only a prefix of this message. This test pins the whole of standard error to
// that single line and its trailing newline, so the message cannot appear twice or gain extra
// lines.
TEST_F(TalvoProgram, NoConfigurationIsReportedInOneLine) {
  Finished failed = Run({"call", "Merex.Configuration", "GetValue", R"("A")", R"("B")"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.err,
            "talvo call: Merex.Configuration.GetValue failed: there is no configuration file "
            "talvo.xml; run 'talvo init' to create one (or give --config)\n");
}

TEST_F(TalvoProgram, AFailureInsideTheCalledMethodExits1WhateverItsNumber) {
  // An owner the checker does not know: the method's own failure (number
  // 5, like the program's usage failures), after its arguments were taken
  // without complaint.
  std::string config = folder_.Write("talvo.xml", "<talvo><log file=\"talvo.log\"/></talvo>");
  Finished failed = Run({"--config", config, "call", "Merex.ReferentialChecker", "ReferenceExists",
                         R"("X")", R"("Y")", R"("k")", "1"});
  // The method fails with number 5, like the usage failures that exit 2, yet the run exits 1. The
  // exit code follows where the failure arose, not its number.
  EXPECT_EQ(failed.exit_code, 1) << failed.err;
  EXPECT_NE(failed.err.find("cannot check records of 'X'"), std::string::npos) << failed.err;
}

TEST_F(TalvoProgram, ATypeMismatchInsideTheMethodExits1) {
  // The identifiers argument is handed on unconverted; the method itself
  // finds that a text is no array.
  ASSERT_EQ(Run({"init"}).exit_code, 0);
  Finished failed = Run({"call", "TalvoContract.Contract", "getMultipleContractHeaderFields",
                         R"("abc")", R"(["TITLE"])"});
  // The same error number 0xD that wrong_kind reports with exit 2 exits 1 here, because the method
  // raised it and the argument codec did not.
  EXPECT_EQ(failed.exit_code, 1) << failed.err;
  EXPECT_NE(failed.err.find("error 0xD (13)"), std::string::npos) << failed.err;
}

// A database that does not answer is no fault of the request: talvo call
// exits 3 and the server answers 503 with Retry-After, for a single call
// and a batch alike, so that callers know to try again.
TEST_F(TalvoProgram, AnUnreachableDatabaseIsReportedAsUnavailable) {
  // No server listens on port 1 of loopback, so opening this connection fails.
  const std::string config = folder_.Write(
      "talvo.xml",
      "<talvo><connection name=\"Ledra\">postgresql://nobody@127.0.0.1:1/x</connection></talvo>");
  Finished failed =
      Run({"--config", config, "call", "TalvoContract.Contract", "IsLinePresent", "1"});
  // Exit 3 sets an unreachable database apart from usage failures (2) and failures inside a method
  // (1).
  EXPECT_EQ(failed.exit_code, 3) << failed.err;

  // The server runs with the same configuration. The same call is sent alone to /call and as a
  // one-element batch to /batch.
  testing::BackgroundServer server(folder_, {"--config", config});
  const std::string call =
      R"({"progid":"TalvoContract.Contract","method":"IsLinePresent","args":[1]})";
  for (const auto& [path, body] : {std::pair<std::string, std::string>{"/call", call},
                                   {"/batch", R"({"calls":[)" + call + "]}"}}) {
    auto answer = server.Client().Post(path, body, "application/json");
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 503) << path << ": " << answer->body;
    // Both endpoints must give the same Retry-After value of "5".
    EXPECT_EQ(answer->get_header_value("Retry-After"), "5") << path;
  }
}

TEST_F(TalvoProgram, TodayFixesTheClockOfTheRun) {
  // The log entry of a failure carries the clock's time stamp.
  ASSERT_EQ(Run({"init"}).exit_code, 0);
  // The call fails and exits 1. Its log entry goes to talvo.log, the log file of the starter site
  // init wrote, and must carry the time given by --today instead of the wall clock.
  Finished failed = Run({"--today", "2030-01-02 03:04:05", "call", "TalvoContractMTS.Contract",
                         "UpdateContractHeader", "987654", R"({"TITLE":"x"})"});
  EXPECT_EQ(failed.exit_code, 1);
  std::string log = testing::ReadWholeFile(folder_.File("talvo.log"));
  EXPECT_NE(log.find("\"time\":\"2030-01-02 03:04:05\""), std::string::npos) << log;
}

// The top-level help must mention every command and both global options. Each command's own help,
// reached by "<command> --help", must then name its arguments and options, and serve's help must
// also show the numbers 8470 and 1048576.
TEST_F(TalvoProgram, HelpListsTheCommandsAndTheirOptions) {
  Finished help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* word : {"init", "call", "serve", "components", "--config", "--today"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  const std::pair<const char*, std::vector<const char*>> commands[] = {
      {"call", {"PROGID", "METHOD", "ARGS", "--pretty"}},
      {"serve", {"--host", "--port", "8470", "--token", "--max-body", "1048576"}},
      {"init", {"--sample-data"}},
      {"components", {"--json"}},
  };
  for (const auto& [command, words] : commands) {
    Finished sub = Run({command, "--help"});
    EXPECT_EQ(sub.exit_code, 0) << command;
    for (const char* word : words) {
      EXPECT_NE(sub.out.find(word), std::string::npos) << command << " help lacks " << word;
    }
  }
}

// The fragments pin the text layout. A component name stands on its own line, and each method
// follows indented by two spaces, with its parameters, two more spaces and its exposure word.
TEST_F(TalvoProgram, ComponentsListsIdentifiersWithTheirMethods) {
  // Without a site too: every class is listed with its methods.
  Finished text = Run({"components"});
  EXPECT_EQ(text.exit_code, 0) << text.err;
  EXPECT_EQ(text.err, "");
  for (const char* listed :
       {"TalvoUtility.String\n  Value()  served\n  Add(text)  served\n  Reset()  served\n",
        "Merex.Log\n  WriteEntry(source, message, [number], [extra])  refused\n",
        "  ConvertAmount(from, to, amount, date)  refused\n",
        "Merex.Configuration\n  HasApplication(key)  refused\n",
        "  GetValue(section, key)  never\n",
        "  UpdateContractLine(headerId, &values, [lineId])  served\n",
        "  GetMaxLineIdInHeader(headerId, &connection)  internal\n"}) {
    EXPECT_NE(text.out.find(listed), std::string::npos) << listed << " not in\n" << text.out;
  }

  // --json gives an object keyed by component name. Each value is an array of method descriptions
  // in listing order, so Add is index 1, after Value.
  Finished listing = Run({"components", "--json"});
  EXPECT_EQ(listing.exit_code, 0) << listing.err;
  json::Json parsed = json::ParseDocument(listing.out);
  EXPECT_EQ(parsed["TalvoUtility.String"][1], json::ParseDocument(R"({"name":"Add","required":1,
      "total":1,"parameters":[{"name":"text","byReference":false}],"internal":false,
      "exposure":"served"})"));
  json::Json convert = parsed["MerexCommon.Currency"][0];
  EXPECT_EQ(convert["name"], "ConvertAmount");
  std::vector<std::string> names;
  // The parameter names are collected in order, so the comparison below checks their sequence as
  // well as the names.
  for (const auto& parameter : convert["parameters"]) names.push_back(parameter["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"from", "to", "amount", "date"}));
  // Every method of ContractLine is checked both ways. Each listed method must be marked internal,
  // and no other method may be.
  for (const auto& method : parsed["TalvoContractMTS.ContractLine"]) {
    // ChangeLineStatus takes the caller's connection when it has one.
    bool takes_connection =
        method["name"] == "GetMaxLineIdInHeader" || method["name"] == "InsertContractUserData" ||
        method["name"] == "ChangeLineStatus" || method["name"] == "CreateCtrLineFromQtn" ||
        method["name"] == "AddPriceBreakUpsFromQtn" || method["name"] == "AddDiscBreakUpsFromQtn" ||
        method["name"] == "AddDelSchedulesFromQtn";
    EXPECT_EQ(method["internal"], takes_connection) << method.dump();
  }
}

}  // namespace
}  // namespace talvo
