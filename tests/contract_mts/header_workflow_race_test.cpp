// Two callers submitting, then approving, the same contract at the same
// moment, each in a transaction of its own: the contract is routed once
// and approved once, on both engines.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/components/object_context.h"
#include "foundation/data_access/connection.h"
#include "tests/support/header_workflow_fixture.h"

namespace talvo::testing {
namespace {

class HeaderWorkflowRaceTest : public HeaderWorkflowTest {
 protected:
  // Runs `call` on two threads at once; the failure number of each (0: none).
  std::vector<int32_t> Twice(const std::function<void(const ObjectPtr&)>& call) {
    std::atomic<int> ready{0};
    std::vector<int32_t> numbers(2, 0);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 2; ++caller) {
      callers.emplace_back([&, caller] {
        try {
          TransactionScope scope;
          ObjectPtr contract = GetComponent("TalvoContractMTS.Contract");
          ++ready;
          while (ready.load() < 2) std::this_thread::yield();
          call(contract);
          scope.Commit();
        } catch (const Failure& failure) {
          numbers[caller] = failure.number();
        } catch (const std::exception&) {
          numbers[caller] = -1;
        }
        db::ClosePooledConnections();
      });
    }
    for (std::thread& thread : callers) thread.join();
    return numbers;
  }
};

TEST_F(HeaderWorkflowRaceTest, ADoubleSubmitRoutesOnceAndADoubleApprovalApprovesOnce) {
  InstallNordeWithChain({"anna", "bert"});
  for (int round = 0; round < 4; ++round) {
    const int32_t header = Header(kDraft);
    const std::vector<int32_t> submitted = Twice([&](const ObjectPtr& contract) {
      CallByName(contract, "SubmitContract", {Variant(header)});
    });
    EXPECT_EQ(submitted[0] + submitted[1], kHeaderNotInStatus) << "round " << round;
    ExpectMoved(header, kUnderApproval);
    EXPECT_EQ(CountRows("NORDEROUTING", "DOCUMENTID = " + std::to_string(header)), 2);

    std::atomic<int> routed{0};
    const std::vector<int32_t> approved = Twice([&](const ObjectPtr& contract) {
      VariantList args{Ids({header}), Variant("anna"), Variant(false), Variant()};
      if (contract->Invoke("ApproveContract", args).IsArray()) ++routed;
    });
    EXPECT_EQ(approved, (std::vector<int32_t>{0, 0})) << "round " << round;
    // anna's step is taken once; bert's remains.
    EXPECT_EQ(routed.load(), 1) << "round " << round;
    ExpectMoved(header, kUnderApproval);
    EXPECT_EQ(CountRows("NORDEROUTING", "DOCUMENTID = " + std::to_string(header) +
                                            " AND STEPSTATUS = 0 AND USERID = 'bert'"),
              1);
  }
}

}  // namespace
}  // namespace talvo::testing
