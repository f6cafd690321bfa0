/*
 * Tests how Guard turns failures into the text layout built by FormatErrorText, how nested guards
 * keep the innermost number and source, and what reaches the JSON-lines error log. The fixture
 * points the configuration at a scratch folder whose talvo.xml sends the log to logs/errors.log,
 * so each test reads back only the lines it produced itself. Test components raise failures inside
 * Guard, and the tests catch the resulting Failure to check its number, source and description.
 * TearDown clears the configuration path and registers framework::Log again under Merex.Log, which
 * undoes any replacement log a test installed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/all_components.h"
#include "foundation/components/component_host.h"
#include "foundation/components/guard.h"
#include "foundation/errors/error_handler.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/configuration.h"
#include "foundation/framework/log.h"
#include "tests/support/scratch_folder.h"

namespace talvo {
namespace {

// FormatErrorText prints this negative value as its unsigned 32-bit hex pattern, which is why the
// expected texts below read 0x80040E14.
constexpr int32_t kProviderError = -2147217900;  // 0x80040E14

// A component whose method fails inside a shared procedure, as a
// maintenance method fails when its connection cannot be opened.
class DeletingComponent : public Component {
 public:
  // Two guards nest here: the outer one names the operation and the inner one names a shared
  // procedure. Each level formats the failure and writes one log entry.
  void DeleteHeader() {
    Guard("TalvoContractMTS.Contract.DeleteHeader", Votes::Yes, [] {
      talvo::Guard("Lib_DataAccess.GetTalvoConnection", [] {
        throw Failure(kProviderError, "Microsoft OLE DB Provider", "Login failed");
      });
    });
  }
  // The raise gives no source, so the guard must fill in the application identifier.
  void FailWithEmptySource() {
    Guard("TalvoContract.Contract.Method",
          [] { Raise(err::kUserErrorBase + 1127, "Business rule"); });
  }
  // An exception that is not a Failure, thrown inside Guard, must come out as a Failure that has a
  // number and keeps the original message.
  void FailWithStandardException() {
    Guard("TalvoContract.Contract.Other", [] { throw std::runtime_error("driver said no"); });
  }
};

// A log that cannot write: logging must never mask the failure.
class BrokenLog : public Component {
 public:
  // Every call on this log throws, so any attempt to write an entry fails.
  Variant Invoke(std::string_view, VariantList&) override { throw std::runtime_error("disk full"); }
};

class ErrorHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllComponents();
    // Creates logs/ so the file named in talvo.xml has a folder to be written in.
    std::filesystem::create_directories(folder_.path() / "logs");
    framework::SetConfigurationPath(
        folder_.Write("talvo.xml", R"(<talvo><log file="logs/errors.log"/></talvo>)"));
  }
  void TearDown() override {
    framework::SetConfigurationPath("");
    // Puts the real log back under Merex.Log. LoggingNeverMasksTheFailure registers BrokenLog
    // under that name, and the registry is shared across tests.
    ComponentRegistry::Instance().Register<framework::Log>("Merex.Log",
                                                           TransactionAttribute::NotTransactional);
  }
  // Parses one JSON object per non-empty line. A log file that was never written gives an empty
  // list, because the stream reads nothing.
  std::vector<nlohmann::json> LogEntries() {
    std::vector<nlohmann::json> entries;
    std::ifstream log(folder_.File("logs/errors.log"));
    for (std::string line; std::getline(log, line);) {
      if (!line.empty()) entries.push_back(nlohmann::json::parse(line));
    }
    return entries;
  }
  testing::ScratchFolder folder_;
};

// The lines are separated by CRLF, and the text starts with one. Next comes ERROR with the number
// in unpadded uppercase hex (13 becomes 0xD), then METHOD, then DESC with a period added. INFO is
// added only when extra text is passed, even if that text is empty.
TEST(FormatErrorText, LayoutByteForByte) {
  EXPECT_EQ(FormatErrorText("D", kProviderError, "S"),
            "\r\nERROR 0x80040E14\r\n METHOD: S\r\n DESC: D.\r\n");
  EXPECT_EQ(FormatErrorText("D", 0, "S"), "\r\nERROR 0x0\r\n METHOD: S\r\n DESC: D.\r\n");
  EXPECT_EQ(FormatErrorText("D", 13, "S", DisplayText(Variant(int32_t{0}))),
            "\r\nERROR 0xD\r\n METHOD: S\r\n DESC: D.\r\n INFO: 0.\r\n");
  EXPECT_EQ(FormatErrorText("D", 13, "S", std::string()),
            "\r\nERROR 0xD\r\n METHOD: S\r\n DESC: D.\r\n INFO: .\r\n");
}

// With no failure being handled, RaiseError has nothing to raise again, and CaptureError reports
// number 0.
TEST(RaiseErrorOutsideFailure, DoesNothing) {
  EXPECT_NO_THROW(RaiseError("Anything"));
  EXPECT_EQ(CaptureError("Anything").number, 0);
  EXPECT_EQ(GetErrorBaseNumber(), -2147220480);
  EXPECT_EQ(GetApplicationIdentifier(), "Talvo Contracts");
  EXPECT_EQ(GetNordeAppIdentifier(), "Norde Suite");
}

TEST_F(ErrorHandlerTest, TwoLevelNestingKeepsNumberAndSourceAndLogsTwice) {
  DeletingComponent component;
  try {
    component.DeleteHeader();
    FAIL() << "must fail";
  } catch (const Failure& failure) {
    const std::string inner =
        "\r\nERROR 0x80040E14\r\n METHOD: Lib_DataAccess.GetTalvoConnection\r\n DESC: Login "
        "failed.\r\n";
    // The outer layout takes the whole inner layout as its DESC and then adds its own period after
    // the inner text's closing CRLF.
    const std::string outer =
        "\r\nERROR 0x80040E14\r\n METHOD: TalvoContractMTS.Contract.DeleteHeader\r\n DESC: " +
        inner + ".\r\n";
    EXPECT_EQ(failure.number(), kProviderError);
    // The source stays that of the innermost failure; it does not become either guard's name.
    EXPECT_EQ(failure.source(), "Microsoft OLE DB Provider");
    EXPECT_EQ(failure.description(), outer);
  }
  auto entries = LogEntries();
  // There is one entry per guard level: the inner entry first, then the outer one.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["source"], "Microsoft OLE DB Provider");
  // The logged text holds the layout twice: the record's description inside
  // a layout for the same operation.
  EXPECT_NE(entries[1]["message"].get<std::string>().find(
                "METHOD: TalvoContractMTS.Contract.DeleteHeader\r\n DESC: \r\nERROR 0x80040E14\r\n "
                "METHOD: "
                "TalvoContractMTS.Contract.DeleteHeader"),
            std::string::npos);
}

TEST_F(ErrorHandlerTest, EmptySourceBecomesApplicationAndForeignExceptionsGetANumber) {
  DeletingComponent component;
  try {
    component.FailWithEmptySource();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.source(), "Talvo Contracts");
    EXPECT_EQ(failure.number(), err::kUserErrorBase + 1127);
  }
  try {
    component.FailWithStandardException();
  } catch (const Failure& failure) {
    // The test checks only that some number was assigned, not which one.
    EXPECT_NE(failure.number(), 0);
    EXPECT_NE(failure.description().find("driver said no"), std::string::npos);
  }
}

TEST_F(ErrorHandlerTest, LoggingNeverMasksTheFailure) {
  // This replacement stays for the rest of this test; TearDown restores the real log.
  ComponentRegistry::Instance().Register<BrokenLog>("Merex.Log",
                                                    TransactionAttribute::NotTransactional);
  DeletingComponent component;
  try {
    component.DeleteHeader();
    FAIL() << "must fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kProviderError);
  }
}

// GetComponent from a caller inside an object context, and from one outside.
class Creator : public Component {
 public:
  // Calling GetComponent from inside a Guard changes the INFO text from CreateObject to
  // CreateInstance and adds the note about instancing.
  void CreateInside(const std::string& prog_id) {
    Guard("Test.Creator.CreateInside", [&] { GetComponent(prog_id); });
  }
};

TEST_F(ErrorHandlerTest, GetComponentFailureTexts) {
  try {
    GetComponent("No.Such");
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), err::kCannotCreateObject);
    // Called outside any guard, GetComponent formats its own layout under the
    // Lib_General.GetComponent method name.
    EXPECT_NE(failure.description().find(" METHOD: Lib_General.GetComponent"), std::string::npos);
    EXPECT_NE(failure.description().find(" INFO: CreateObject(No.Such) failed.\r\n"),
              std::string::npos);
  }
  Creator creator;
  try {
    creator.CreateInside("No.Such");
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_NE(failure.description().find(
                  " INFO: CreateInstance(No.Such) failed.\r\nNote: Objects having "
                  "'Instancing=PublicNotCreatable' may only be instantiated with 'New', not with "
                  "GetComponent()."),
              std::string::npos);
  }
}

TEST_F(ErrorHandlerTest, SharedProcedureInsideAHandlerLeavesTheFailureAlone) {
  // GetComponent entered while a failure is being handled does not report
  // its own failure through RaiseError: it propagates unreported.
  try {
    try {
      throw Failure(5, "", "first");
    } catch (...) {
      // The catch block is still handling the first failure when GetComponent fails. Its own
      // failure replaces the first one (kCannotCreateObject, not 5) and carries no Lib_General
      // layout.
      GetComponent("No.Such");
    }
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), err::kCannotCreateObject);
    EXPECT_EQ(failure.description().find("Lib_General.GetComponent"), std::string::npos);
  }
  // Nothing is logged either, because this failure propagated without being reported.
  EXPECT_TRUE(LogEntries().empty());
}

}  // namespace
}  // namespace talvo
