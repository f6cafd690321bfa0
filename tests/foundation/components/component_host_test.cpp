#include <gtest/gtest.h>

#include "app/all_components.h"
#include "foundation/components/component_host.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/configuration.h"
#include "tests/support/scratch_folder.h"

namespace talvo {
namespace {

// What happened to the transactions the test components worked in.
struct Journal {
  int commits = 0;
  int rollbacks = 0;
  std::vector<Transaction*> seen;  // transaction of each Work call (null: none)
};
Journal journal;

class RecordingResource : public Transaction::Resource {
 public:
  void Commit() override { ++journal.commits; }
  void Rollback() override { ++journal.rollbacks; }
};

// Does "work" in whatever transaction it runs in, then votes as told:
// "complete", "abort", "abort-then-complete", "none" or "throw".
class Worker : public Component {
 public:
  const MethodTable& Methods() const override {
    static const MethodTable table = [] {
      MethodTable t;
      t.Add<Worker>("Work", 1, {"text"}, [](Worker& self, Arguments& a) {
        self.Work(a[0].ToString());
        return Variant();
      });
      t.Add<Worker>("Delegate", 2, {"progId", "text"}, [](Worker& self, Arguments& a) {
        self.Delegate(a[0].ToString(), a[1].ToString());
        return Variant();
      });
      t.Add<Worker>("Increment", 1, {ByRef("counter"), "step"}, [](Worker& self, Arguments& a) {
        a[0] = Variant(a[0].ToLong() + (a[1].IsMissing() ? 1 : a[1].ToLong()));
        return Variant(true);
      });
      return t;
    }();
    return table;
  }

  void Work(const std::string& vote) {
    Guard("Test.Worker.Work", [&] {
      Transaction* transaction = CurrentContext()->transaction();
      journal.seen.push_back(transaction);
      if (transaction && !transaction->Find("recorder")) {
        transaction->Enlist("recorder", std::make_unique<RecordingResource>());
      }
      if (vote == "complete") VoteComplete();
      if (vote == "abort") VoteAbort();
      if (vote == "abort-then-complete") {
        VoteAbort();
        VoteComplete();
      }
      if (vote == "throw") Raise(err::kUserErrorBase + 1200, "work failed");
    });
  }

  // Creates another component and has it work.
  void Delegate(const std::string& prog_id, const std::string& vote) {
    Guard("Test.Worker.Delegate", [&] {
      CallByName(GetComponent(prog_id), "Work", {Variant(vote)});
      VoteComplete();
    });
  }
};

class ComponentHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllComponents();
    auto& registry = ComponentRegistry::Instance();
    registry.Register<Worker>("Test.Requires", TransactionAttribute::Requires);
    registry.Register<Worker>("Test.Supports", TransactionAttribute::Supports);
    registry.Register<Worker>("Test.NotSupported", TransactionAttribute::NotSupported);
    registry.Register<Worker>("Test.Plain", TransactionAttribute::NotTransactional);
    journal = Journal{};
    framework::SetConfigurationPath(folder_.Write("talvo.xml", "<talvo/>"));
  }
  void TearDown() override { framework::SetConfigurationPath(""); }
  static void Work(const char* prog_id, const char* vote) {
    CallByName(GetComponent(prog_id), "Work", {Variant(vote)});
  }
  testing::ScratchFolder folder_;
};

TEST_F(ComponentHostTest, ScopeCommitsWhenEveryoneCompletes) {
  TransactionScope scope;
  Work("Test.Requires", "complete");
  Work("Test.Supports", "none");
  Work("Test.Plain", "none");
  scope.Commit();
  EXPECT_EQ(journal.commits, 1);
  EXPECT_EQ(journal.rollbacks, 0);
  ASSERT_EQ(journal.seen.size(), 3u);
  EXPECT_NE(journal.seen[0], nullptr);
  EXPECT_EQ(journal.seen[0], journal.seen[1]);  // one transaction shared
  EXPECT_EQ(journal.seen[0], journal.seen[2]);
}

TEST_F(ComponentHostTest, AnAbortVoteIsStickyAcrossComponents) {
  TransactionScope scope;
  Work("Test.Requires", "abort");
  Work("Test.Requires", "complete");  // a later success does not save it
  EXPECT_TRUE(scope.doomed());
  try {
    scope.Commit();
    FAIL() << "commit of a doomed transaction must fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kTransactionAborted);
  }
  EXPECT_EQ(journal.commits, 0);
  EXPECT_EQ(journal.rollbacks, 1);
}

TEST_F(ComponentHostTest, WithinOneCallTheLastVoteCounts) {
  TransactionScope scope;
  Work("Test.Requires", "abort-then-complete");
  scope.Commit();
  EXPECT_EQ(journal.commits, 1);
}

TEST_F(ComponentHostTest, ScopeLeftWithoutCommitRollsBack) {
  {
    TransactionScope scope;
    Work("Test.Requires", "complete");
  }
  EXPECT_EQ(journal.rollbacks, 1);
  EXPECT_EQ(journal.commits, 0);
}

TEST_F(ComponentHostTest, RequiresWithoutCallerStartsATransactionPerCall) {
  ObjectPtr worker = GetComponent("Test.Requires");
  CallByName(worker, "Work", {Variant("complete")});
  CallByName(worker, "Work", {Variant("abort")});
  EXPECT_THROW(CallByName(worker, "Work", {Variant("throw")}), Failure);
  EXPECT_EQ(journal.commits, 1);
  EXPECT_EQ(journal.rollbacks, 2);
  ASSERT_EQ(journal.seen.size(), 3u);
  EXPECT_NE(journal.seen[0], nullptr);
}

TEST_F(ComponentHostTest, ChildAbortRollsBackTheRootsTransaction) {
  // The root votes complete, its child voted abort: nothing is committed.
  ObjectPtr root = GetComponent("Test.Requires");
  CallByName(root, "Delegate", {Variant("Test.Requires"), Variant("abort")});
  EXPECT_EQ(journal.commits, 0);
  EXPECT_EQ(journal.rollbacks, 1);
}

TEST_F(ComponentHostTest, SupportsAndNotSupported) {
  Work("Test.Supports", "complete");  // no caller transaction: none
  ASSERT_EQ(journal.seen.size(), 1u);
  EXPECT_EQ(journal.seen[0], nullptr);

  TransactionScope scope;
  // A "not supported" component runs outside the scope's transaction, and
  // the "requires" component it creates starts one of its own.
  CallByName(GetComponent("Test.NotSupported"), "Delegate",
             {Variant("Test.Requires"), Variant("abort")});
  Work("Test.Requires", "complete");
  scope.Commit();
  ASSERT_EQ(journal.seen.size(), 3u);
  EXPECT_NE(journal.seen[1], nullptr);
  EXPECT_NE(journal.seen[1], journal.seen[2]);
  EXPECT_EQ(journal.rollbacks, 1);  // the inner, own transaction
  EXPECT_EQ(journal.commits, 1);    // the scope's
}

TEST_F(ComponentHostTest, ByNameCallsWriteBackByReferenceArguments) {
  ObjectPtr worker = GetComponent("Test.Plain");
  VariantList args{Variant(int32_t{41})};
  EXPECT_TRUE(worker->Invoke("increment", args).ToBool());  // names ignore case
  EXPECT_EQ(args[0].ToLong(), 42);
  args = {Variant(int32_t{1}), Variant(int32_t{10})};
  worker->Invoke("Increment", args);
  EXPECT_EQ(args[0].ToLong(), 11);

  auto number_of = [&](const char* method, VariantList list) {
    try {
      worker->Invoke(method, list);
    } catch (const Failure& failure) {
      return failure.number();
    }
    return 0;
  };
  EXPECT_EQ(number_of("Increment", {}), err::kWrongArgumentCount);
  EXPECT_EQ(number_of("Increment", {Variant(), Variant(), Variant()}), err::kWrongArgumentCount);
  EXPECT_EQ(number_of("NoSuchMethod", {}), err::kNoSuchMethod);
  EXPECT_EQ(number_of("Increment", {Variant("abc")}), err::kTypeMismatch);
}

TEST_F(ComponentHostTest, TextAccumulatorGrowsInStepsOfFifty) {
  ObjectPtr text = GetComponent("TalvoUtility.String");
  EXPECT_EQ(CallByName(text, "Value").ToString(), "");
  std::string expected;
  for (int i = 0; i < 52; ++i) {
    CallByName(text, "Add", {Variant(std::to_string(i % 10))});
    expected += std::to_string(i % 10);
  }
  CallByName(text, "Add", {Variant("")});
  EXPECT_EQ(CallByName(text, "Value").ToString(), expected);
  EXPECT_EQ(CallByName(text, "Value").ToString(), expected);  // reading changes nothing
  CallByName(text, "Reset");
  EXPECT_EQ(CallByName(text, "Value").ToString(), "");
}

}  // namespace
}  // namespace talvo
