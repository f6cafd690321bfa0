// Subscription maintenance: role defaults, replacing a user's
// subscriptions whole or not at all, changing flags, removing a user.
#include <filesystem>
#include <fstream>

#include "foundation/components/object_context.h"
#include "tests/support/alert_fixture.h"

namespace talvo::testing {
namespace {

// Helpers that build subscription choices and read stored flags.
class AlertSubscriptions : public AlertTest {
 protected:
  // Maps each key to a [web, mail] array. Keys stay Variants so that tests can mix numeric and
  // string alert types.
  DictionaryPtr Choices(std::initializer_list<std::tuple<Variant, int32_t, int32_t>> entries) {
    auto choices = Dictionary::Create();
    for (const auto& [type, web, mail] : entries) {
      choices->Add(type, Array({Variant(web), Variant(mail)}));
    }
    return choices;
  }
  // Packs both flags into one number: 10 is web only, 11 both, 1 mail only and 0 neither. An empty
  // result, meaning no row, becomes -1.
  int32_t Flags(const std::string& user, int32_t type) {
    Variant web = QueryValue(
        "SELECT WEBALERT * 10 + MAILALERT FROM ALERTSSUBSCRIPTION WHERE "
        "USERID = " +
        db::SqlString(user) + " AND ALERTTYPE = " + std::to_string(type));
    return web.IsEmpty() ? -1 : web.ToLong();
  }
};

TEST_F(AlertSubscriptions, RolesCompleteTheChoices) {
  struct Case {
    const char* user;
    int32_t role;
    DictionaryPtr choices;
    int32_t rows, set;
  };
  // Role 2 always yields 28 rows and role 3 yields 20, with the choices overriding flags. Dora's
  // two choices raise her role 3 total to 22, so types 8 and 22 are extra rows. Role 1 writes only
  // the chosen rows. The key "20" is accepted as type 20.
  const Case cases[] = {
      {"anna", 2, Choices({}), 28, 0},
      {"ben", 3, Choices({}), 20, 0},
      {"carl", 2, Choices({{Variant(int32_t{12}), 1, 0}, {Variant("20"), 1, 1}}), 28, 2},
      {"dora", 3, Choices({{Variant(int32_t{8}), 0, 1}, {Variant(int32_t{22}), 1, 1}}), 22, 2},
      {"sender", 1, Choices({{Variant(int32_t{9}), 1, 1}}), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    Call("InsertAuthorisations", {Variant(c.user), Variant(c.choices), Variant(c.role)});
    EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION", std::string("USERID = '") + c.user + "'"), c.rows);
    EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION", std::string("USERID = '") + c.user +
                                                  "' AND (WEBALERT = 1 OR MAILALERT = 1)"),
              c.set);
    EXPECT_EQ(c.choices->Count(), c.rows);  // the caller's dictionary is completed
  }
  EXPECT_EQ(Flags("carl", 12), 10);
  EXPECT_EQ(Flags("carl", 20), 11);
  // Types the user did not choose still get a row, with both flags off.
  EXPECT_EQ(Flags("carl", 5), 0);
  EXPECT_EQ(Flags("dora", 22), 11);
  EXPECT_EQ(Flags("dora", 1), 0);
  DictionaryPtr read = Call("GetAlertsSubscriptionsForUser", {Variant("carl")}).AsDictionary();
  EXPECT_EQ(read->Count(), 28);
  EXPECT_EQ(read->Item(Variant(int32_t{20})).AsArray().At(1).ToLong(), 1);
  // A user with no rows yields Null rather than an empty dictionary.
  EXPECT_TRUE(Call("GetAlertsSubscriptionsForUser", {Variant("nobody")}).IsNull());
}

TEST_F(AlertSubscriptions, RefusedChoicesWriteNothing) {
  const std::vector<std::pair<int32_t, DictionaryPtr>> refused = {
      {2, Choices({{Variant(int32_t{5}), 1, 1}})},   // the role decides type 5
      {3, Choices({{Variant(int32_t{12}), 1, 1}})},  // buyer-only type for a supplier
      {1, Choices({{Variant(int32_t{29}), 1, 1}})},  // no such type
      {1, Choices({{Variant("x"), 1, 1}})},          // no number
      {1, Choices({{Variant(int32_t{8}), 2, 0}})},   // a flag is 0 or 1
      {1, Choices({{Variant(int32_t{8}), 1, 0}, {Variant("8"), 0, 1}})},  // twice
  };
  // Every refusal leaves the table empty and the caller's dictionary at its original size, so
  // choices are completed only when the write goes through.
  for (const auto& [role, choices] : refused) {
    const int32_t count = choices->Count();
    EXPECT_NE(NumberOf([&] {
                Call("InsertAuthorisations", {Variant("anna"), Variant(choices), Variant(role)});
              }),
              0);
    EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION"), 0);
    EXPECT_EQ(choices->Count(), count);
  }
  // "stranger" is not a known user, so even an empty choice is refused.
  EXPECT_EQ(NumberOf([&] {
              Call("InsertAuthorisations",
                   {Variant("stranger"), Variant(Choices({})), Variant(int32_t{2})});
            }),
            kInvalidArgument);
  EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION"), 0);
}

TEST_F(AlertSubscriptions, ReplacingIsWholeOrNothing) {
  Call("InsertOrUpdateAuthorisations",
       {Variant("anna"), Variant(Choices({{Variant(int32_t{12}), 1, 0}})), Variant(int32_t{2})});
  EXPECT_EQ(Flags("anna", 12), 10);
  // The second call replaces the whole set: the row count stays at 28 while type 12 turns mail
  // only.
  Call("InsertOrUpdateAuthorisations",
       {Variant("anna"), Variant(Choices({{Variant(int32_t{12}), 0, 1}})), Variant(int32_t{2})});
  EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION"), 28);
  EXPECT_EQ(Flags("anna", 12), 1);

  // A refused entry leaves the old subscriptions.
  EXPECT_NE(NumberOf([&] {
              Call("InsertOrUpdateAuthorisations",
                   {Variant("anna"), Variant(Choices({{Variant(int32_t{4}), 1, 1}})),
                    Variant(int32_t{2})});
            }),
            0);
  EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION"), 28);
  EXPECT_EQ(Flags("anna", 12), 1);

  // Inside a caller's transaction that is rolled back, nothing changes.
  {
    // Called inside the caller's transaction scope, the component's write is undone by the
    // rollback.
    TransactionScope scope;
    ObjectPtr alert = GetComponent("TalvoGeneral.Alert");
    CallByName(
        alert, "InsertOrUpdateAuthorisations",
        {Variant("anna"), Variant(Choices({{Variant(int32_t{9}), 1, 1}})), Variant(int32_t{1})});
    scope.Rollback();
  }
  EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION"), 28);
  EXPECT_EQ(Flags("anna", 9), 0);
}

// The database refuses one of the new rows after the old ones were
// deleted: the user keeps the old subscriptions.
TEST_F(AlertSubscriptions, AFailingInsertKeepsTheOldSubscriptions) {
  Call("InsertOrUpdateAuthorisations",
       {Variant("anna"), Variant(Choices({{Variant(int32_t{12}), 1, 0}})), Variant(int32_t{2})});
  // The trigger is installed over a direct connection so that only the component's later insert
  // meets it.
  db::ConnectionPtr connection = database().Connect();
  // SQLite accepts a trigger body inline, whereas the other engine needs a plpgsql function that
  // the trigger then executes.
  if (engine() == db::Engine::SQLite) {
    connection->ExecuteNative(
        "CREATE TRIGGER REFUSE_TYPE_9 BEFORE INSERT ON ALERTSSUBSCRIPTION WHEN NEW.ALERTTYPE = 9 "
        "BEGIN SELECT RAISE(ABORT, 'type 9 refused'); END");
  } else {
    connection->ExecuteNative(
        "CREATE FUNCTION REFUSE_TYPE_9() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.ALERTTYPE = 9 THEN RAISE EXCEPTION 'type 9 refused'; END IF; RETURN NEW; END $$");
    connection->ExecuteNative(
        "CREATE TRIGGER REFUSE_TYPE_9 BEFORE INSERT ON ALERTSSUBSCRIPTION FOR EACH ROW "
        "EXECUTE FUNCTION REFUSE_TYPE_9()");
  }
  // The outcome is kept and the trigger dropped before any check runs, so later statements in this
  // test are not refused.
  const int32_t failed = NumberOf([&] {
    Call("InsertOrUpdateAuthorisations",
         {Variant("anna"), Variant(Choices({{Variant(int32_t{8}), 1, 1}})), Variant(int32_t{2})});
  });
  connection->ExecuteNative(engine() == db::Engine::SQLite
                                ? "DROP TRIGGER REFUSE_TYPE_9"
                                : "DROP TRIGGER REFUSE_TYPE_9 ON ALERTSSUBSCRIPTION");
  if (engine() != db::Engine::SQLite) connection->ExecuteNative("DROP FUNCTION REFUSE_TYPE_9()");
  EXPECT_NE(failed, 0);
  // The old 28 rows and anna's type 12 flags survive. Deleting them and inserting the new set form
  // one unit that failed together.
  EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION"), 28);
  EXPECT_EQ(Flags("anna", 12), 10);
  EXPECT_EQ(Flags("anna", 8), 0);
}

TEST_F(AlertSubscriptions, BatchUpdateChangesOnlyExistingRows) {
  Subscribe("anna", 8, 0, 0);
  Subscribe("anna", 12, 1, 1);
  Subscribe("ben", 8, 0, 0);
  // Only rows that already exist change. The key "8" is taken as type 8, and type 13 has no row,
  // so none is created.
  Call("BatchUpdateAuthorisations",
       {Variant("anna"),
        Variant(Choices(
            {{Variant("8"), 1, 0}, {Variant(int32_t{12}), 0, 0}, {Variant(int32_t{13}), 1, 1}}))});
  EXPECT_EQ(Flags("anna", 8), 10);
  EXPECT_EQ(Flags("anna", 12), 0);
  EXPECT_EQ(Flags("anna", 13), -1);
  // The update is limited to anna's rows, which leaves ben's type 8 row as it was.
  EXPECT_EQ(Flags("ben", 8), 0);
  // Keys are alert types, never SQL.
  EXPECT_EQ(NumberOf([&] {
              Call("BatchUpdateAuthorisations",
                   {Variant("anna"), Variant(Choices({{Variant("8 OR 1=1"), 1, 1}}))});
            }),
            kInvalidArgument);
  EXPECT_EQ(Flags("ben", 8), 0);
  // An empty dictionary runs without error.
  Call("BatchUpdateAuthorisations", {Variant("anna"), Variant(Choices({}))});  // nothing to do
}

TEST_F(AlertSubscriptions, DeletingAUserRemovesTheirAlertsAndSubscriptionsOnly) {
  Subscribe("anna", 12, 1, 1);
  Subscribe("ben", 12, 1, 1);
  InsertAlert({{"RECEIVERID", Variant("anna")}});
  InsertAlert({{"RECEIVERID", Variant("ben")}});
  // Both anna's alerts and her subscriptions are removed, while ben's rows in both tables remain.
  Call("DeleteSubscriptions", {Variant("anna")});
  EXPECT_EQ(CountRows("ALERT"), 1);
  EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION"), 1);
  EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION", "USERID = 'ben'"), 1);
}

TEST_F(AlertSubscriptions, UsersOfTheMembershipDirectoryAreKnown) {
  // A site folder with a membership directory listing erik is written, and the configuration is
  // pointed at it, which makes erik a known user.
  const std::string site = database().folder() + "/alert_site";
  std::filesystem::create_directories(site);
  std::ofstream(site + "/siteConfiguration.xml") << R"(<siteConfiguration>
  <section name="MEMBERSHIP">
    <value key="MemScriptUser">cn=script</value>
    <value key="MemScriptCode">code</value>
  </section>
  <directory><user id="erik" types="2"/></directory>
</siteConfiguration>)";
  database().WriteConfiguration("<application key=\"Norde\"><site id=\"1\" configDir=\"" + site +
                                "\"/></application>");
  Call("InsertAuthorisations", {Variant("erik"), Variant(Choices({})), Variant(int32_t{2})});
  EXPECT_EQ(CountRows("ALERTSSUBSCRIPTION", "USERID = 'erik'"), 28);
  EXPECT_EQ(
      NumberOf([&] {
        // frida is not in the directory, so she is refused as an unknown user.
        Call("InsertAuthorisations", {Variant("frida"), Variant(Choices({})), Variant(int32_t{2})});
      }),
      kInvalidArgument);
}

}  // namespace
}  // namespace talvo::testing
