// The life of an alert: shown on the web, viewed, expired per document,
// per reminder and by date, and purged.
#include "foundation/data_access/recordset.h"
#include "tests/support/alert_fixture.h"

namespace talvo::testing {
namespace {

// Fixture helpers shared by the lifecycle tests. They read results through the component and
// directly from the ALERT table, so a test can check both what callers see and what was stored.
class AlertLifecycle : public AlertTest {
 protected:
  // Calls GetWebAlertsForUser and returns the DOCUMENTHEADERID of each row in the order the
  // recordset yields them, so expectations check order as well as membership. The limit is
  // appended only when it is not Missing, so a call with just the user exercises the component's
  // own default.
  std::vector<std::string> WebAlerts(const char* user, Variant limit = Variant::Missing()) {
    VariantList args{Variant(user)};
    if (!limit.IsMissing()) args.push_back(limit);
    auto alerts = Call("GetWebAlertsForUser", std::move(args)).As<db::Recordset>();
    std::vector<std::string> headers;
    for (; !alerts->IsEOF(); alerts->MoveNext()) {
      headers.push_back(alerts->Field("DOCUMENTHEADERID").ToString());
    }
    return headers;
  }
  // Reads the EXPIRED flag straight from the table on a fresh connection rather than through the
  // component. Rows are ordered by ALERTERID, so expected vectors must list identifiers in
  // ascending order.
  std::vector<int32_t> Expired() {
    std::vector<int32_t> ids;
    db::ConnectionPtr connection = Connect();
    auto rows =
        connection->Open("SELECT ALERTERID FROM ALERT WHERE EXPIRED = 1 ORDER BY ALERTERID");
    for (; !rows->IsEOF(); rows->MoveNext()) ids.push_back(rows->Field(0).ToLong());
    return ids;
  }
  // Builds a time in the fixed month these tests use. Hour and minute default to zero, so At(3) is
  // midnight of day 3 and At(11, 10, 16) is 10:16 on day 11, shortly after the fixture's current
  // time.
  static Variant At(int day, int hour = 0, int minute = 0) {
    return Variant(DateTime::FromParts(2026, 12, day, hour, minute, 0));
  }
};

TEST_F(AlertLifecycle, WebListShowsActiveUnviewedWebAlertsNewestFirst) {
  // Subscribe takes user, alert type, web flag and mail flag. Anna is subscribed to type 12 for
  // the web only and to type 11 for mail only, which is why x7 of type 11 stays off the web list.
  Subscribe("anna", 12, 1, 0);
  Subscribe("anna", 11, 0, 1);
  InsertAlert({{"DOCUMENTHEADERID", Variant("A")}, {"GENERATIONDATE", At(3)}});
  InsertAlert({{"DOCUMENTHEADERID", Variant("C")}, {"GENERATIONDATE", At(5)}});
  InsertAlert({{"DOCUMENTHEADERID", Variant("B")}, {"GENERATIONDATE", At(5)}});
  // Notification type 3 still counts as a web alert, so D is listed. Its expiry lies in the future
  // relative to the fixture clock, so the row is active.
  InsertAlert({{"DOCUMENTHEADERID", Variant("D")},
               {"NOTIFICATIONTYPE", Variant(int32_t{3})},
               {"EXPIRATIONDATE", At(11, 10, 16)}});  // expires in half a minute
  // Not shown: expired, viewed, not active until later today, expired an
  // hour ago, mail only, another receiver, a type subscribed by mail only.
  InsertAlert({{"DOCUMENTHEADERID", Variant("x1")}, {"EXPIRED", Variant(int32_t{1})}});
  // STATUS 3 marks a viewed alert, and viewed alerts drop out of the web list.
  InsertAlert({{"DOCUMENTHEADERID", Variant("x2")}, {"STATUS", Variant(int32_t{3})}});
  // An activation time of 11:00 lies after the fixture's current time of 10:15, so the alert is
  // not active yet.
  InsertAlert({{"DOCUMENTHEADERID", Variant("x3")}, {"ACTIVATIONDATE", At(11, 11, 0)}});
  InsertAlert({{"DOCUMENTHEADERID", Variant("x4")}, {"EXPIRATIONDATE", At(11, 9, 15)}});
  // Notification type 2 is mail only, so it is excluded even though anna's type 12 subscription
  // has the web flag set.
  InsertAlert({{"DOCUMENTHEADERID", Variant("x5")}, {"NOTIFICATIONTYPE", Variant(int32_t{2})}});
  InsertAlert({{"DOCUMENTHEADERID", Variant("x6")}, {"RECEIVERID", Variant("ben")}});
  InsertAlert({{"DOCUMENTHEADERID", Variant("x7")}, {"ALERTTYPE", Variant(int32_t{11})}});

  // The list is sorted newest generation date first. C and B share day 5, and the expected vector
  // also fixes their relative order.
  EXPECT_EQ(WebAlerts("anna"), (std::vector<std::string>{"C", "B", "A", "D"}));
  // A limit of 2 is applied after sorting, so it keeps the two newest rows.
  EXPECT_EQ(WebAlerts("anna", Variant(int32_t{2})), (std::vector<std::string>{"C", "B"}));
  // The receiver switches the web flag off: the alerts are no longer shown.
  Execute("UPDATE ALERTSSUBSCRIPTION SET WEBALERT = 0 WHERE ALERTTYPE = 12");
  // All four rows are type 12, so turning off that single web flag hides every one of them,
  // including D.
  EXPECT_TRUE(WebAlerts("anna").empty());
  // Listing sets no flags. Only x1 is still marked expired, even though x4's expiration date has
  // passed.
  EXPECT_EQ(CountRows("ALERT", "EXPIRED = 1"), 1);
}

TEST_F(AlertLifecycle, StatusAndDetailsOfOneAlert) {
  const int32_t id = InsertAlert({{"SUBJECT", Variant("S")}, {"BODY", Variant("B")}});
  // A valid status is written as given, so AlertColumn reads back 3.
  Call("UpdateStatus", {Variant(id), Variant(int32_t{3})});
  EXPECT_EQ(AlertColumn(id, "STATUS").ToLong(), 3);
  // Only one alert exists in this test, so id + 1 names no row and the call reports
  // kAlertDoesNotExist rather than failing silently.
  EXPECT_EQ(NumberOf([&] {
              Call("UpdateStatus", {Variant(id + 1), Variant(int32_t{3})});
            }),
            kAlertDoesNotExist);
  // Status 9 lies outside the accepted values and is refused before anything is written.
  EXPECT_EQ(NumberOf([&] {
              Call("UpdateStatus", {Variant(id), Variant(int32_t{9})});
            }),
            kInvalidArgument);

  // Column names are matched without regard to case, and the returned keys keep the caller's
  // spelling: "subject" comes back under "subject", not "SUBJECT".
  DictionaryPtr two =
      Call("GetAlertDetails", {Variant(id), Array({Variant("subject"), Variant("BODY")})})
          .AsDictionary();
  ASSERT_EQ(two->Count(), 2);
  EXPECT_EQ(two->Item(Variant("subject")).ToString(), "S");
  EXPECT_EQ(two->Item(Variant("BODY")).ToString(), "B");
  // Without a column list every column is returned, starting with NOTIFICATIONTYPE. The ALERTERID
  // key is left out.
  DictionaryPtr all = Call("GetAlertDetails", {Variant(id)}).AsDictionary();
  EXPECT_EQ(all->Keys().At(0).ToString(), "NOTIFICATIONTYPE");
  EXPECT_FALSE(all->Exists(Variant("ALERTERID")));
  // An unknown column, a text that looks like SQL and a bare number are all refused. Requested
  // names must be actual columns and are never pasted into the statement.
  for (const char* bad : {"NOSUCHCOLUMN", "SUBJECT FROM ALERT --", "1"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(NumberOf([&] {
                Call("GetAlertDetails", {Variant(id), Array({Variant(bad)})});
              }),
              kInvalidArgument);
  }
  EXPECT_EQ(NumberOf([&] { Call("GetAlertDetails", {Variant(id + 1)}); }), kAlertDoesNotExist);
}

TEST_F(AlertLifecycle, ExpiryPerDocument) {
  // Without DOCUMENTHEADERID these rows take the fixture's default header, "100". Only other_doc
  // overrides it.
  const int32_t contract = InsertAlert({{"ALERTTYPE", Variant(int32_t{12})}});
  const int32_t rfq = InsertAlert({{"ALERTTYPE", Variant(int32_t{1})}});
  const int32_t other_line =
      InsertAlert({{"ALERTTYPE", Variant(int32_t{11})}, {"DOCUMENTLINEID", Variant("2")}});
  const int32_t other_doc = InsertAlert({{"DOCUMENTHEADERID", Variant("200")}});
  // The contract alerts of header 100.
  Call("SetExpiryFlagAndStatus",
       {Variant(true), Variant::Missing(), Variant::Missing(), Variant::Missing(), Variant("100"),
        Variant::Missing(), Variant::Missing(), Variant::Missing(), Variant(int32_t{6})});
  EXPECT_EQ(Expired(), (std::vector<int32_t>{contract, other_line}));
  EXPECT_EQ(AlertColumn(contract, "STATUS").ToLong(), 2);  // expired, not viewed

  // One alert by its identifier: expired and viewed, even when it already was.
  Call("SetExpiryFlagAndStatus", {Variant(false), Variant(contract)});
  EXPECT_EQ(AlertColumn(contract, "STATUS").ToLong(), 3);

  // An unknown document type would widen the expiry to every alert of the
  // header: refused.
  EXPECT_EQ(NumberOf([&] {
              Call("SetExpiryFlagAndStatus",
                   {Variant(true), Variant::Missing(), Variant::Missing(), Variant::Missing(),
                    Variant("100"), Variant::Missing(), Variant::Missing(), Variant::Missing(),
                    Variant(int32_t{42})});
            }),
            kInvalidArgument);
  // With neither an identifier nor a header there is nothing to narrow the update, so the call is
  // refused.
  EXPECT_EQ(NumberOf([&] { Call("SetExpiryFlagAndStatus", {Variant(true)}); }), kInvalidArgument);
  // Neither refused call changed anything. The rfq alert was never selected by document type 6,
  // and header 200 was never matched.
  EXPECT_EQ(AlertColumn(rfq, "EXPIRED").ToLong(), 0);
  EXPECT_EQ(AlertColumn(other_doc, "EXPIRED").ToLong(), 0);
}

TEST_F(AlertLifecycle, ExpiryNarrowedByReceiverLineAndActivation) {
  const int32_t early = InsertAlert({{"ACTIVATIONDATE", At(1, 9, 0)}});
  const int32_t later = InsertAlert({{"ACTIVATIONDATE", At(10, 9, 1)}});
  const int32_t ben = InsertAlert({{"RECEIVERID", Variant("ben")}});
  const int32_t line = InsertAlert({{"DOCUMENTLINEID", Variant("2")}});
  const Variant m = Variant::Missing();
  // Positions three, six and ten carry receiver, line and activation cutoff. The document type is
  // left Missing here, and the call accepts that.
  auto expire = [&](Variant user, Variant line_id, Variant activation) {
    Call("SetExpiryFlagAndStatus",
         {Variant(true), m, user, m, Variant("100"), line_id, m, m, m, activation});
  };
  // Restricting to line "2" expires only the alert on that line.
  expire(m, Variant("2"), m);
  EXPECT_EQ(Expired(), (std::vector<int32_t>{line}));
  // Restricting to ben adds his alert. The line alert stays expired from before.
  expire(Variant("ben"), m, m);
  EXPECT_EQ(Expired(), (std::vector<int32_t>{ben, line}));
  // Only alerts activated at or before the cutoff expire. "later" was activated at 9:01, one
  // minute after the 9:00 cutoff, so it is kept.
  expire(Variant("anna"), m, At(10, 9, 0));  // activated by 10 December, 9:00
  EXPECT_EQ(Expired(), (std::vector<int32_t>{early, ben, line}));
  // An activation value that is not a date is refused rather than ignored.
  EXPECT_EQ(NumberOf([&] { expire(Variant("anna"), m, Variant("soon")); }), kInvalidArgument);
  EXPECT_EQ(AlertColumn(later, "EXPIRED").ToLong(), 0);
}

TEST_F(AlertLifecycle, ExpiryForSeveralDocumentsReadsAllButTheLastElement) {
  const int32_t a = InsertAlert({{"DOCUMENTHEADERID", Variant("A")}});
  const int32_t b = InsertAlert({{"DOCUMENTHEADERID", Variant("B")}});
  InsertAlert({{"DOCUMENTHEADERID", Variant("C")}});
  const int32_t b_rfq =
      InsertAlert({{"DOCUMENTHEADERID", Variant("B")}, {"ALERTTYPE", Variant(int32_t{4})}});
  // The last element of the array is never read, so a one-element array names no document and
  // expires nothing.
  Call("ExpireAlertsforMultipleDocuments", {Array({Variant("C")}), Variant(int32_t{6})});
  EXPECT_TRUE(Expired().empty());  // one element: no document
  // Here "C" is the unread last element. A and B expire while C's alert stays.
  Call("ExpireAlertsforMultipleDocuments",
       {Array({Variant("A"), Variant("B"), Variant("C")}), Variant(int32_t{6})});
  EXPECT_EQ(Expired(), (std::vector<int32_t>{a, b}));
  // The trailing element is only padding. Document type 1 selects B's alert of type 4, which type
  // 6 left alone.
  Call("ExpireAlertsforMultipleDocuments",
       {Array({Variant("B"), Variant("")}), Variant(int32_t{1})});
  EXPECT_EQ(Expired(), (std::vector<int32_t>{a, b, b_rfq}));
}

TEST_F(AlertLifecycle, ExpiryByDateMailAndReminder) {
  const int32_t past = InsertAlert({{"EXPIRATIONDATE", At(11, 10, 0)}});
  const int32_t future = InsertAlert({{"EXPIRATIONDATE", At(11, 10, 30)}});
  const int32_t web_only = InsertAlert({});
  const int32_t mailed = InsertAlert({{"NOTIFICATIONTYPE", Variant(int32_t{2})},
                                      {"STATUS", Variant(int32_t{1})},
                                      {"MAILSENT", Variant(int32_t{1})}});
  const int32_t mailed_unviewed =
      InsertAlert({{"NOTIFICATIONTYPE", Variant(int32_t{3})}, {"MAILSENT", Variant(int32_t{1})}});
  const int32_t mailed_viewed = InsertAlert({{"NOTIFICATIONTYPE", Variant(int32_t{3})},
                                             {"MAILSENT", Variant(int32_t{1})},
                                             {"STATUS", Variant(int32_t{3})}});
  // Rows past their expiration date expire. Mail-only rows with MAILSENT set expire whatever their
  // status, but rows of notification type 3 also need STATUS 3 (viewed). Worked out:
  // mailed_unviewed is sent but not viewed, so it stays, while mailed_viewed goes.
  Call("ExpireAlerts");
  EXPECT_EQ(Expired(), (std::vector<int32_t>{past, mailed, mailed_viewed}));
  EXPECT_EQ(AlertColumn(future, "EXPIRED").ToLong(), 0);
  // A row with no expiration date and no mail is never expired by the periodic run.
  EXPECT_EQ(AlertColumn(web_only, "EXPIRED").ToLong(), 0);
  EXPECT_EQ(AlertColumn(mailed_unviewed, "EXPIRED").ToLong(), 0);

  // Clearing the table lets Expired() show only the reminder rows inserted below.
  Execute("DELETE FROM ALERT");
  const int32_t reminder = InsertAlert({{"ALERTTYPE", Variant(int32_t{5})},
                                        {"BUSINESSPARTNERID", Variant(int32_t{7})},
                                        {"DOCUMENTLINEID", Variant("1")}});
  const int32_t other_line = InsertAlert({{"ALERTTYPE", Variant(int32_t{5})},
                                          {"BUSINESSPARTNERID", Variant(int32_t{7})},
                                          {"DOCUMENTLINEID", Variant("2")}});
  const int32_t other_partner =
      InsertAlert({{"ALERTTYPE", Variant(int32_t{5})}, {"BUSINESSPARTNERID", Variant(int32_t{8})}});
  // Partner, header and line together narrow the update to one type 5 row.
  Call("SetExpiryFlagForReminder", {Variant(int32_t{7}), Variant("100"), Variant("1")});
  EXPECT_EQ(Expired(), (std::vector<int32_t>{reminder}));
  // Leaving out the line widens it to every line of partner 7 on that header. Partner 8 is
  // untouched.
  Call("SetExpiryFlagForReminder", {Variant(int32_t{7}), Variant("100")});
  EXPECT_EQ(Expired(), (std::vector<int32_t>{reminder, other_line}));
  EXPECT_EQ(AlertColumn(other_partner, "EXPIRED").ToLong(), 0);
}

TEST_F(AlertLifecycle, FromRaiseToPurge) {
  // Anna takes type 12 on both channels and ben on the web only, so anna's row gets notification
  // type 3 and ben's type 1.
  Subscribe("anna", 12, 1, 1);
  Subscribe("ben", 12, 1, 0);
  Call("RaiseAlerts", {Variant(Batch({{"anna", AlertSpec{}}, {"ben", AlertSpec{}}}))});
  ASSERT_EQ(WebAlerts("anna").size(), 1u);
  const int32_t anna = QueryValue("SELECT ALERTERID FROM ALERT WHERE RECEIVERID = 'anna'").ToLong();
  // Once the alert is viewed it leaves the web list but stays in the table.
  Call("UpdateStatus", {Variant(anna), Variant(int32_t{3})});  // viewed
  EXPECT_TRUE(WebAlerts("anna").empty());
  // MAILSENT is set directly, so no mail run is needed before the expiry rule for type 3 can
  // apply.
  Execute("UPDATE ALERT SET MAILSENT = 1 WHERE ALERTERID = " + std::to_string(anna));
  Call("ExpireAlerts");  // mailed and viewed
  EXPECT_EQ(Expired(), (std::vector<int32_t>{anna}));
  // The purge removes only expired rows, which leaves ben's alert listed.
  Call("BatchDeleteExpiredAlerts");
  EXPECT_EQ(CountRows("ALERT"), 1);
  EXPECT_EQ(WebAlerts("ben").size(), 1u);
  // ben wants no mail: a run finds nothing to send and needs no mail server.
  Call("SendMailAlerts");
  // No row was marked as sent, which shows the run selected nothing for ben's web-only row.
  EXPECT_EQ(CountRows("ALERT", "MAILSENT = 1"), 0);
}

}  // namespace
}  // namespace talvo::testing
