// Raising alerts: who gets a row and with which notification type and
// status, the values written, refused batches, and the caller's
// transaction.
#include "tests/support/alert_fixture.h"

namespace talvo::testing {
namespace {

// One row of the expectation table: the receiver's two subscription flags, the requested
// notification type, and the expected stored type and status. When the notification is 0 the
// status is not checked.
struct Combination {
  int32_t web, mail;     // the receiver's subscription
  int32_t requested;     // the batch's notification type
  int32_t notification;  // 0: no row
  int32_t status;
};

class AlertRaise : public AlertTest {};

TEST_F(AlertRaise, EachSubscriptionCombinationDecidesRowTypeAndStatus) {
  // Worked out: web only with mail requested (1, 0, 2) gives no row, and mail only with both
  // requested (0, 1, 3) gives a type 2 row with status 1. When both flags are set the row is type
  // 3 whatever was requested. Rows with a web part start at status 2, mail-only rows at 1.
  const Combination cases[] = {
      {1, 0, 1, 1, 2},
      {1, 0, 2, 0, 0},
      {1, 0, 3, 1, 2},
      {0, 1, 1, 0, 0},
      {0, 1, 2, 2, 1},
      {0, 1, 3, 2, 1},
      {1, 1, 1, 3, 2},
      {1, 1, 2, 3, 2},
      {1, 1, 3, 3, 2},
      {0, 0, 1, 0, 0},
      {0, 0, 3, 0, 0},
      // A requested type outside 1 to 3 selects every row of the type;
      // a receiver subscribed to neither still gets none.
      {0, 0, 7, 0, 0},
      {1, 0, 7, 1, 2},
      {0, 1, 0, 2, 1},
  };
  for (const Combination& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "web " << c.web << " mail " << c.mail << " requested " << c.requested);
    // Both tables are cleared so that each case sees only its own single subscription.
    Execute("DELETE FROM ALERT");
    Execute("DELETE FROM ALERTSSUBSCRIPTION");
    Subscribe("anna", 12, c.web, c.mail);
    AlertSpec spec;
    spec.notification = c.requested;
    Call("RaiseAlerts", {Variant(Batch({{"anna", spec}}))});
    // When no row is expected, the status column has nothing to compare, so the loop moves to the
    // next case.
    if (c.notification == 0) {
      EXPECT_EQ(CountRows("ALERT"), 0);
      continue;
    }
    ASSERT_EQ(CountRows("ALERT"), 1);
    EXPECT_EQ(QueryValue("SELECT NOTIFICATIONTYPE FROM ALERT").ToLong(), c.notification);
    EXPECT_EQ(QueryValue("SELECT STATUS FROM ALERT").ToLong(), c.status);
  }
}

TEST_F(AlertRaise, OnlySubscribedReceiversOfTheTypeGetRowsWithTheBatchValues) {
  Subscribe("anna", 12, 1, 0);
  Subscribe("ben", 12, 1, 1);
  // The batch raises type 12, so carl's type 11 subscription gives him no row even though his
  // entry is in the batch.
  Subscribe("carl", 11, 1, 1);  // another type
  AlertSpec anna;
  anna.line = Variant("3");
  anna.expiration = Variant(DateTime::FromParts(2026, 12, 31, 17, 45, 0));
  anna.subject = Variant("Quantity");
  anna.body = Variant("Line 3 exceeds");
  anna.partner = Variant(int32_t{7});
  anna.revision = Variant(int32_t{2});
  AlertSpec blank_expiry;
  // An expiration of blanks is stored as NULL, as the final check shows, whereas a malformed date
  // elsewhere refuses the whole batch.
  blank_expiry.expiration = Variant("  ");
  Call("RaiseAlerts", {Variant(Batch({{"anna", anna}, {"ben", blank_expiry}, {"carl", anna}}))});

  ASSERT_EQ(CountRows("ALERT"), 2);
  const int32_t id = QueryValue("SELECT ALERTERID FROM ALERT WHERE RECEIVERID = 'anna'").ToLong();
  DictionaryPtr row = Call("GetAlertDetails", {Variant(id)}).AsDictionary();
  // Sixteen columns come back for a row, without ALERTERID.
  EXPECT_EQ(row->Count(), 16);
  EXPECT_EQ(row->Item(Variant("ALERTTYPE")).ToLong(), 12);
  EXPECT_EQ(row->Item(Variant("DOCUMENTHEADERID")).ToString(), "100");
  EXPECT_EQ(row->Item(Variant("DOCUMENTLINEID")).ToString(), "3");
  // anna's spec sets no activation, so the AlertSpec default is stored.
  EXPECT_EQ(row->Item(Variant("ACTIVATIONDATE")).ToDate(), DateTime::FromParts(2026, 12, 1, 8, 30));
  EXPECT_EQ(row->Item(Variant("EXPIRATIONDATE")).ToDate(),
            DateTime::FromParts(2026, 12, 31, 17, 45));
  // "Now" with its time of day.
  EXPECT_EQ(row->Item(Variant("GENERATIONDATE")).ToDate(),
            DateTime::FromParts(2026, 12, 11, 10, 15, 30));
  EXPECT_EQ(row->Item(Variant("SENDERID")).ToString(), "sender");
  EXPECT_EQ(row->Item(Variant("SUBJECT")).ToString(), "Quantity");
  EXPECT_EQ(row->Item(Variant("BODY")).ToString(), "Line 3 exceeds");
  EXPECT_EQ(row->Item(Variant("BUSINESSPARTNERID")).ToLong(), 7);
  EXPECT_EQ(row->Item(Variant("REVISION")).ToLong(), 2);
  EXPECT_EQ(row->Item(Variant("EXPIRED")).ToLong(), 0);
  EXPECT_EQ(row->Item(Variant("MAILSENT")).ToLong(), 0);
  EXPECT_TRUE(QueryValue("SELECT EXPIRATIONDATE FROM ALERT WHERE RECEIVERID = 'ben'").IsNull());
}

TEST_F(AlertRaise, ReceiversMatchTheStoredUserExactly) {
  Subscribe("anna", 12, 1, 0);
  // Receivers are compared with the stored user exactly, so "ANNA" matches no subscription. The
  // call writes nothing and reports no error.
  Call("RaiseAlerts", {Variant(Batch({{"ANNA", AlertSpec{}}}))});
  EXPECT_EQ(CountRows("ALERT"), 0);
}

TEST_F(AlertRaise, RefusedBatchesWriteNothing) {
  Subscribe("anna", 12, 1, 1);
  Subscribe("ben", 12, 1, 1);
  AlertSpec unknown_type;
  unknown_type.type = 29;
  AlertSpec no_date;
  no_date.activation = Variant("next week");
  AlertSpec bad_expiry;
  bad_expiry.expiration = Variant("31.13.2026x");
  AlertSpec other_type;
  other_type.type = 11;
  AlertSpec no_header;
  no_header.header = Variant(" ");
  // Built by hand so that ben's entry can be an array of two elements, shorter than a full
  // AlertSpec array.
  auto short_entry = Dictionary::Create();
  short_entry->Add(Variant("anna"), AlertSpec{}.ToArray());
  short_entry->Add(Variant("ben"), Array({Variant(int32_t{3}), Variant(int32_t{12})}));
  // Each batch pairs a valid entry for anna with one faulty entry. The refusal must also keep
  // anna's row out, so the check runs before any row is kept. The other_type batch shows that one
  // batch may not mix alert types, and the last two batches refuse a blank receiver and a receiver
  // that repeats another apart from case.
  const std::vector<DictionaryPtr> batches = {
      Batch({{"anna", AlertSpec{}}, {"ben", unknown_type}}),
      Batch({{"anna", AlertSpec{}}, {"ben", no_date}}),
      Batch({{"anna", AlertSpec{}}, {"ben", bad_expiry}}),
      Batch({{"anna", AlertSpec{}}, {"ben", other_type}}),
      Batch({{"anna", AlertSpec{}}, {"ben", no_header}}),
      Batch({{"anna", AlertSpec{}}, {" ", AlertSpec{}}}),
      Batch({{"anna", AlertSpec{}}, {"Anna", AlertSpec{}}}),
      short_entry,
  };
  for (size_t i = 0; i < batches.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(NumberOf([&] { Call("RaiseAlerts", {Variant(batches[i])}); }), kInvalidArgument);
    EXPECT_EQ(CountRows("ALERT"), 0);
  }
  // An empty batch is no failure and writes nothing.
  Call("RaiseAlerts", {Variant(Dictionary::Create())});
  EXPECT_EQ(CountRows("ALERT"), 0);
}

TEST_F(AlertRaise, SubscriptionQueryFillsTheNotificationDictionary) {
  Subscribe("anna", 8, 0, 1);
  Subscribe("ben", 8, 1, 0);
  auto found = Dictionary::Create();
  // The arguments are the users to test, the notification type, the alert type, an unused Null and
  // the dictionary to fill. Anna's mail-only subscription matches type 2, ben's web-only one does
  // not, and carl has none.
  VariantList args{Array({Variant("anna"), Variant("ben"), Variant("carl")}), Variant(int32_t{2}),
                   Variant(int32_t{8}), Variant::Null(), Variant(found)};
  EXPECT_TRUE(Call("IsUserSubscribedAlert", args).ToBool());
  ASSERT_EQ(found->Count(), 1);
  // The entry for anna holds her flags, and element 1 is the mail flag she was subscribed with.
  EXPECT_EQ(found->Item(Variant("anna")).AsArray().At(1).ToLong(), 1);
  // The dictionary argument may be left out. Carl has no subscription, so the result is false.
  EXPECT_FALSE(Call("IsUserSubscribedAlert",
                    {Array({Variant("carl")}), Variant(int32_t{3}), Variant(int32_t{8})})
                   .ToBool());
  // Nobody asked about: no statement, no subscription.
  EXPECT_FALSE(Call("IsUserSubscribedAlert", {Array({}), Variant(int32_t{3}), Variant(int32_t{8})})
                   .ToBool());
  // Two receivers that differ only in case are refused, the same rule RaiseAlerts applies.
  EXPECT_EQ(NumberOf([&] {
              Call("IsUserSubscribedAlert", {Array({Variant("anna"), Variant("ANNA")}),
                                             Variant(int32_t{3}), Variant(int32_t{8})});
            }),
            kInvalidArgument);
}

TEST_F(AlertRaise, ManyReceiversAreAllWritten) {
  auto batch = Dictionary::Create();
  // Every third user (i % 3 == 0, 401 of 1203) has no subscription, so 802 rows are expected.
  // Among the subscribed users, the odd i have mail too: 601 odd values less the 200 odd multiples
  // of 3 gives 401 rows of type 3.
  for (int i = 0; i < 1203; ++i) {
    const std::string user = "user" + std::to_string(i);
    if (i % 3 != 0) Subscribe(user, 12, 1, i % 2);
    batch->Add(Variant(user), AlertSpec{}.ToArray());
  }
  Call("RaiseAlerts", {Variant(batch)});
  EXPECT_EQ(CountRows("ALERT"), 802);
  EXPECT_EQ(CountRows("ALERT", "NOTIFICATIONTYPE = 3"), 401);
}

// A contract operation stand-in: runs in a transaction of its own, raises
// an alert through GetComponent and then fails or succeeds.
class AlertingOperation : public Component {
 public:
  // The alert component is reached through GetComponent and so joins the operation's transaction.
  // Raise throws before VoteComplete, so a failing run never votes completion.
  void Run(const DictionaryPtr& batch, bool fail) {
    Guard("TalvoTest.AlertingOperation.Run", Votes::Yes, [&] {
      ObjectPtr alert = GetComponent("TalvoGeneral.Alert");
      CallByName(alert, "RaiseAlerts", {Variant(batch)});
      if (fail) Raise(err::kUserErrorBase + 2000, "The operation is refused");
      VoteComplete();
    });
  }
  // The table is built once and shared. It exposes Run with its two named arguments and forwards
  // them to the member function.
  const MethodTable& Methods() const override {
    static const MethodTable table = [] {
      MethodTable methods;
      methods.Add<AlertingOperation>("Run", 2, {"batch", "fail"},
                                     [](AlertingOperation& self, Arguments& args) {
                                       self.Run(args[0].AsDictionary(), args[1].ToBool());
                                       return Variant();
                                     });
      return methods;
    }();
    return table;
  }
};

TEST_F(AlertRaise, AlertsRaisedInsideAFailedOperationRollBackWithIt) {
  // Registering with Requires gives each Run call a transaction that the raised alerts share.
  ComponentRegistry::Instance().Register<AlertingOperation>("TalvoTest.AlertingOperation",
                                                            TransactionAttribute::Requires);
  Subscribe("anna", 12, 1, 0);
  ObjectPtr operation = GetComponent("TalvoTest.AlertingOperation");
  EXPECT_NE(
      NumberOf([&] {
        CallByName(operation, "Run", {Variant(Batch({{"anna", AlertSpec{}}})), Variant(true)});
      }),
      0);
  // The failed run left no row, so the alert written inside it was rolled back together with the
  // operation.
  EXPECT_EQ(CountRows("ALERT"), 0);
  CallByName(operation, "Run", {Variant(Batch({{"anna", AlertSpec{}}})), Variant(false)});
  EXPECT_EQ(CountRows("ALERT"), 1);
}

}  // namespace
}  // namespace talvo::testing
