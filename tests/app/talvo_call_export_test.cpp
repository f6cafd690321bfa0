// The README's ERP export, run with the talvo program as a user runs it:
// the loaders, the export of the sample contract, its result rows and the
// activity fetched back from the built-in ERP.
#include <gtest/gtest.h>

#include "app/json_codec.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/talvo_process.h"

namespace talvo {
namespace {

using testing::Finished;
using testing::RunTalvo;
using testing::ScratchFolder;

class TalvoExportProgram : public ::testing::Test {
 protected:
  // Every run of a test gets the same scratch folder.
  Finished Run(const std::vector<std::string>& args) { return RunTalvo(args, folder_.path()); }
  json::Json Call(const std::vector<std::string>& args) {
    // A fixed clock keeps dated output repeatable. The component, method and arguments follow the
    // call subcommand.
    std::vector<std::string> command{"--today", "2026-12-12 09:30:00", "call"};
    command.insert(command.end(), args.begin(), args.end());
    Finished finished = Run(command);
    // A failing call is reported with its error output, and its output is still parsed.
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    return json::ParseDocument(finished.out);
  }
  ScratchFolder folder_;
};

TEST_F(TalvoExportProgram, TheSampleContractIsExportedAndItsActivityFetched) {
  // ASSERT is used because nothing below can work if init fails.
  ASSERT_EQ(Run({"--today", "2026-12-12", "init", "--sample-data"}).exit_code, 0);
  Call({"Talvo.MasterData", "AddUser", R"("buyer1")", R"("B-17")", "1031"});
  Call({"NordeGeneral.Plant", "SetPlant", R"("HAM")", "101", R"("Hamburg works")"});
  Call({"TalvoContractMTS.ContractLine", "UpdateContractLine", "1", R"({"PRODPARTNO":"P-1001"})",
        "1"});
  Call({"TalvoContractMTS.ContractLine", "UpdateContractLine", "1", R"({"PRODPARTNO":"FAST"})",
        "2"});
  const std::string input =
      R"({"CONTRACTHEADERID":1,"PLANTCODE":"HAM","ORDERSERIES":"45","TITLE":"Fasteners 2027","ORDERTYPE":"NB"})";
  // The second argument is passed as null, and its value after the call comes back in args[1].
  const json::Json exported =
      Call({"TalvoContractMTS.Contract", "ExportContractToERP", input, "null"});
  EXPECT_EQ(exported["result"], json::ParseDocument(R"({"$dict":[
      [1,["450000001",10,"P1-1-HAM",{"$empty":true}]],
      [2,["450000001",20,{"$empty":true},{"$empty":true}]]]})"));
  EXPECT_EQ(exported["args"][1],
            json::ParseDocument(R"({"LINE 2":"The part number is missing","LINES":[1,2,3]})"));

  const json::Json rows = Call({"TalvoContract.Contract", "GetExportContractDetails", "1", "1",
                                R"(["PLANTCODE","RESULTDOCNO","RESULTLINENO","PRICEBOOKCODE"])"});
  EXPECT_EQ(rows["result"], json::ParseDocument(R"({"$dict":[
      [1,{"$array":{"bounds":[[0,3],[0,0]],"items":["HAM","450000001","10","P1-1-HAM"]}}],
      [2,{"$array":{"bounds":[[0,3],[0,0]],"items":["HAM","450000001","20",""]}}]]})"));

  Call({"NordeExchange.Out", "RecordActivity", R"("450000001")", "10", "4000", "480", "1000",
        "120"});
  const json::Json fetched =
      Call({"NordeExchange.Out", "ProcessRequest", "1", "12",
            R"({"BISID":101,"CONTRACT":"450000001","CONTRACTPONO":["10","20"],"BUYERID":"buyer1"})",
            "null"});
  // Element 4 of the ERP array holds the 480 recorded above, as a double.
  EXPECT_EQ(fetched["result"]["ERP"]["$array"]["items"][4],
            json::ParseDocument(R"({"$double":480.0})"));

  // This run has no --today. The plant in lower case is still refused with the already-exported
  // message and exit code 1.
  Finished again = Run(
      {"call", "TalvoContractMTS.Contract", "ExportContractToERP",
       R"({"CONTRACTHEADERID":1,"PLANTCODE":"ham","ORDERSERIES":"45","TITLE":"x","ORDERTYPE":"NB"})",
       "null"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("Contract Already exported for the selected Plant"), std::string::npos)
      << again.err;
}

}  // namespace
}  // namespace talvo
