// What the header status workflow tests share: contracts written directly
// in a status with their lines, the tendering product's approver chains,
// categories and periods, and the batch operations of
// TalvoContractMTS.Contract and TalvoContractSIL.Contract called by name
// with their ErrorDocuments read back.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/line_status_fixture.h"

namespace talvo::testing {

constexpr int32_t kHeaderNotInStatus = -2147218965;
constexpr int32_t kNotCurrentRouter = -2147218951;
constexpr int32_t kNoSupplierUsers = -2147218956;
enum HeaderStatus { kUnderApproval = 10 };

class HeaderWorkflowTest : public LineStatusTest {
 protected:
  void SetUp() override {
    LineStatusTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    contract_ = GetComponent("TalvoContractMTS.Contract");
    supplier_ = GetComponent("TalvoContractSIL.Contract");
    maintain_ = GetComponent("NordeWorkflow.MaintainWorkflow");
  }

  // A contract of partner 7 in `status` with `lines` lines in the same
  // status, each of amount 100 and the given origin.
  int32_t Header(int32_t status, int lines = 2, int32_t origin = 1) {
    const int32_t header = Contract(7);
    Execute("UPDATE CONTRACTHEADER SET HEADERSTATUS = " + std::to_string(status) +
            ", CURRENCYCODE = 'EUR', CATEGORYID = 12, ORIGIN = " + std::to_string(origin) +
            " WHERE CONTRACTHEADERID = " + std::to_string(header));
    for (int line = 1; line <= lines; ++line) {
      LineSpec spec;
      spec.status = status;
      spec.product = Variant(int32_t{100 + line});
      Line(header, line, spec);
      Execute("UPDATE CONTRACTLINE SET LINEAMOUNT = 100 WHERE CONTRACTHEADERID = " +
              std::to_string(header) + " AND CONTRACTLINEID = " + std::to_string(line));
    }
    return header;
  }
  void SetHeader(int32_t header, const std::string& assignments) {
    Execute("UPDATE CONTRACTHEADER SET " + assignments +
            " WHERE CONTRACTHEADERID = " + std::to_string(header));
  }

  int32_t HeaderStatusOf(int32_t header) {
    const Variant status = QueryValue(
        "SELECT HEADERSTATUS FROM CONTRACTHEADER WHERE "
        "CONTRACTHEADERID = " +
        std::to_string(header));
    return status.IsEmpty() ? 0 : status.ToLong();
  }
  // The distinct statuses of the contract's lines.
  std::set<int32_t> LineStatuses(int32_t header) {
    std::set<int32_t> statuses;
    db::ConnectionPtr connection = Connect();
    db::RecordsetPtr rows = connection->Open(
        "SELECT LINESTATUS FROM CONTRACTLINE WHERE CONTRACTHEADERID = " + std::to_string(header));
    for (; !rows->IsEOF(); rows->MoveNext()) statuses.insert(rows->Field(0).ToLong());
    rows->Close();
    connection->Close();
    return statuses;
  }
  // Header and every line in `status`.
  void ExpectMoved(int32_t header, int32_t status) {
    EXPECT_EQ(HeaderStatusOf(header), status) << "header " << header;
    EXPECT_EQ(LineStatuses(header), (std::set<int32_t>{status})) << "lines of " << header;
  }

  // The tendering product installed, with the approver chain of workflow
  // group CAPEX (category 12) and the period of 2026.
  void InstallNordeWithChain(const std::vector<std::string>& approvers) {
    database().WriteConfiguration("<application key=\"Norde\"/>");
    int32_t sequence = 0;
    for (const std::string& user : approvers) {
      CallByName(maintain_, "SetApprover",
                 {Variant("CAPEX"), Variant(++sequence), Variant(user), Variant()});
    }
    CallByName(GetComponent("NordeCategory.Category"), "SetCategoryField",
               {Variant(int32_t{12}), Variant("RFQWORKFLOWGRPCODE"), Variant("CAPEX")});
    CallByName(GetComponent("NordeGeneralMTS.Period"), "SetPeriod",
               {Variant(int32_t{2026}), Variant(DateTime::FromParts(2026, 1, 1)),
                Variant(DateTime::FromParts(2026, 12, 31))});
  }

  void Submit(int32_t header) { CallByName(contract_, "SubmitContract", {Variant(header)}); }

  static BatchOutcome Outcome(const Variant& result, const Variant& error_documents) {
    BatchOutcome outcome;
    outcome.empty_result = result.IsEmpty();
    if (result.IsArray()) {
      for (const Variant& id : result.AsArray().elements())
        outcome.processed.push_back(id.ToLong());
    }
    outcome.error_documents = error_documents;
    if (error_documents.IsObject()) {
      for (const auto& entry : error_documents.AsDictionary()->entries()) {
        outcome.error_numbers[entry.key.ToLong()] = entry.value.ToLong();
      }
    }
    return outcome;
  }
  // ApproveContract / RejectContract of TalvoContractMTS.Contract, or of
  // TalvoContractSIL.Contract when `through_facade` (always a supplier).
  BatchOutcome Decide(const char* method, const Variant& ids, const std::string& user,
                      bool supplier = false, bool through_facade = false) {
    if (through_facade) {
      VariantList args{ids, Variant(user), Variant()};
      const Variant result = supplier_->Invoke(method, args);
      return Outcome(result, args[2]);
    }
    VariantList args{ids, Variant(user), Variant(supplier), Variant()};
    const Variant result = contract_->Invoke(method, args);
    return Outcome(result, args[3]);
  }
  BatchOutcome Move(const char* method, const Variant& ids) {
    VariantList args{ids, Variant()};
    const Variant result = contract_->Invoke(method, args);
    return Outcome(result, args[1]);
  }

  ObjectPtr contract_;
  ObjectPtr supplier_;
  ObjectPtr maintain_;
};

}  // namespace talvo::testing
