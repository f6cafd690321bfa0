// What the alert tests share: the alert component called by name, users
// the suite knows, subscriptions and alerts written directly, and batches.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/contract_line_fixture.h"
#include "tests/support/test_database.h"

namespace talvo::testing {

constexpr int32_t kAlertDoesNotExist = -2147219479;
constexpr int32_t kInvalidArgument = 5;

// One receiver's alert as RaiseAlerts takes it.
struct AlertSpec {
  // The defaults make one valid alert; a test changes only the fields it cares about.
  int32_t notification = 3;
  int32_t type = 12;
  Variant header = Variant("100");
  Variant line = Variant::Null();
  Variant activation = Variant(DateTime::FromParts(2026, 12, 1, 8, 30, 0));
  Variant expiration = Variant("");
  Variant sender = Variant("sender");
  Variant subject = Variant::Null();
  Variant body = Variant::Null();
  Variant partner = Variant::Null();
  Variant revision = Variant::Null();

  // The eleven values always go out in this fixed positional order, whatever order the members are
  // declared in.
  Variant ToArray() const {
    return Array({Variant(notification), Variant(type), header, line, activation, expiration,
                  sender, subject, body, partner, revision});
  }
};

class AlertTest : public DatabaseTest {
 protected:
  // Each name becomes a user of partner 7 in SetUp, including "sender", the default sender of
  // AlertSpec.
  static constexpr const char* kUsers[] = {"anna", "ben", "carl", "dora", "sender"};

  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Fixes the clock after AlertSpec's default activation date. TearDown clears it so later tests
    // see the real clock again.
    Clock::Set(DateTime::FromParts(2026, 12, 11, 10, 15, 30));
    alert_ = GetComponent("TalvoGeneral.Alert");
    ObjectPtr master = GetComponent("Talvo.MasterData");
    CallByName(master, "AddBusinessPartner", {Variant(int32_t{7}), Variant("ACME")});
    for (const char* user : kUsers) {
      CallByName(master, "AddPartnerUser", {Variant(int32_t{7}), Variant(user)});
    }
  }
  void TearDown() override {
    Clock::Set(std::nullopt);
    DatabaseTest::TearDown();
  }

  Variant Call(const char* method, VariantList args = {}) {
    return CallByName(alert_, method, std::move(args));
  }

  // The user is quoted with SqlString, while the three numbers are written into the SQL as they
  // are.
  void Subscribe(const std::string& user, int32_t type, int32_t web, int32_t mail) {
    Execute("INSERT INTO ALERTSSUBSCRIPTION (USERID, ALERTTYPE, WEBALERT, MAILALERT) VALUES (" +
            db::SqlString(user) + "," + std::to_string(type) + "," + std::to_string(web) + "," +
            std::to_string(mail) + ")");
  }

  // Keys are receiver names and values are the arrays built by ToArray.
  DictionaryPtr Batch(std::initializer_list<std::pair<const char*, AlertSpec>> entries) {
    auto batch = Dictionary::Create();
    for (const auto& [receiver, spec] : entries) batch->Add(Variant(receiver), spec.ToArray());
    return batch;
  }

  // An alert row written directly; returns its ALERTERID.
  int32_t InsertAlert(std::initializer_list<std::pair<const char*, Variant>> columns) {
    // These defaults form a complete row; the columns a test passes overwrite a default of the
    // same name or add a new column.
    auto row = Values({{"NOTIFICATIONTYPE", Variant(int32_t{1})},
                       {"ALERTTYPE", Variant(int32_t{12})},
                       {"DOCUMENTHEADERID", Variant("100")},
                       {"GENERATIONDATE", Variant(DateTime::FromParts(2026, 12, 1))},
                       {"ACTIVATIONDATE", Variant(DateTime::FromParts(2026, 12, 1))},
                       {"STATUS", Variant(int32_t{2})},
                       {"RECEIVERID", Variant("anna")}});
    for (const auto& [column, value] : columns) row->SetItem(Variant(column), value);
    db::ConnectionPtr connection = Connect();
    InsertTable("ALERT", *row, connection);
    CloseConnection(connection);
    // Reads back the largest ALERTERID, which is the new row's id only while ids grow with each
    // insert.
    return QueryValue("SELECT MAX(ALERTERID) FROM ALERT").ToLong();
  }

  // The column is spliced into the SQL unquoted, so it must be a column name or an expression.
  Variant AlertColumn(int32_t id, const std::string& column) {
    return QueryValue("SELECT " + column + " FROM ALERT WHERE ALERTERID = " + std::to_string(id));
  }

  ObjectPtr alert_;
};

}  // namespace talvo::testing
