// What the called and invoiced value tests share: a contract with a buyer
// subscribed to the limit alerts, lines written directly with their
// figures and limits, the postings called by name, and the totals and
// alerts read back.
#pragma once

#include <string>
#include <vector>

#include "foundation/data_access/sql_literals.h"
#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {

constexpr int32_t kQuantityExceeds = 12;
constexpr int32_t kAmountExceeds = 13;
constexpr int32_t kNoCalledRow = 123;
constexpr int32_t kNotExportedToPlant = -2147218937;

// One alert row as the buyer receives it.
struct RaisedAlert {
  int32_t type;
  std::string line;    // empty for an alert about the header
  std::string expiry;  // ISO date, empty when none
  bool operator==(const RaisedAlert&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RaisedAlert& alert) {
  return out << "{" << alert.type << ", line '" << alert.line << "', expiry '" << alert.expiry
             << "'}";
}

class LineValuesTest : public ContractLineTest {
 protected:
  void SetUp() override {
    ContractLineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int32_t type : {kQuantityExceeds, kAmountExceeds}) {
      Execute(
          "INSERT INTO ALERTSSUBSCRIPTION (USERID, ALERTTYPE, WEBALERT, MAILALERT) VALUES "
          "('buyer', " +
          std::to_string(type) + ", 1, 0)");
    }
  }

  // A contract of the buyer; `columns` holds further "COLUMN = value"
  // settings of the header.
  int32_t Contract(const std::string& columns = "") {
    const int32_t header = NewHeader();
    Execute("UPDATE CONTRACTHEADER SET BUYERID = 'buyer', HEADERSTATUS = 25" +
            (columns.empty() ? "" : ", " + columns) +
            " WHERE CONTRACTHEADERID = " + std::to_string(header));
    return header;
  }
  // An active line; `columns` / `values` as InsertLine takes them.
  void ActiveLine(int32_t header, int32_t line, const std::string& columns = "",
                  const std::string& values = "") {
    InsertLine(header, line, "LINESTATUS" + (columns.empty() ? "" : ", " + columns),
               "25" + (values.empty() ? "" : ", " + values));
  }

  void Called(int32_t header, int32_t line, const std::string& application, double quantity,
              double amount) {
    CallByName(
        lines_, "UpdateCalledValues",
        {Variant(header), Variant(line), Variant(application), Variant(quantity), Variant(amount)});
  }
  void Invoiced(int32_t header, int32_t line, const std::string& application, double quantity,
                double amount) {
    CallByName(
        lines_, "UpdateInvoicedValues",
        {Variant(header), Variant(line), Variant(application), Variant(quantity), Variant(amount)});
  }

  Variant HeaderColumn(int32_t header, const std::string& column) {
    return QueryValue("SELECT " + column +
                      " FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " + std::to_string(header));
  }
  Variant ResultColumn(int32_t header, int32_t line, const std::string& plant, int32_t type,
                       const std::string& column) {
    return QueryValue("SELECT " + column + " FROM CONTRACTRESULT WHERE CONTRACTHEADERID = " +
                      std::to_string(header) + " AND CONTRACTLINEID = " + std::to_string(line) +
                      " AND PLANTCODE = " + db::SqlString(plant) +
                      " AND RESULTTYPE = " + std::to_string(type));
  }

  // Every figure the activity writers keep for a contract, as one text:
  // two snapshots compare equal when no figure moved.
  std::string Figures(int32_t header) {
    std::string text;
    const std::string where = " WHERE CONTRACTHEADERID = " + std::to_string(header);
    auto read = [&](const std::string& sql) {
      db::ConnectionPtr connection = database().Connect();
      db::RecordsetPtr rows = connection->Open(sql);
      for (; !rows->IsEOF(); rows->MoveNext()) {
        for (int32_t i = 0; i < rows->FieldCount(); ++i) {
          const Variant value = rows->Field(i);
          text += (value.IsNull() ? std::string("NULL") : value.ToString()) + ";";
        }
        text += "\n";
      }
    };
    read("SELECT CALLEDAMOUNT, INVOICEDAMOUNT FROM CONTRACTHEADER" + where);
    read(
        "SELECT CONTRACTLINEID, CALLEDQUANTITY, CALLEDAMOUNT, INVOICEDQUANTITY, INVOICEDAMOUNT "
        "FROM CONTRACTLINE" +
        where + " ORDER BY CONTRACTLINEID");
    read(
        "SELECT CONTRACTLINEID, PLANTCODE, RESULTTYPE, CALLEDQUANTITY, CALLEDAMOUNT, "
        "INVOICEDQUANTITY, INVOICEDAMOUNT FROM CONTRACTRESULT" +
        where + " ORDER BY CONTRACTLINEID, RESULTTYPE, PLANTCODE");
    return text;
  }

  // The alerts raised to the buyer, in the order they were raised.
  std::vector<RaisedAlert> Alerts() {
    std::vector<RaisedAlert> alerts;
    db::ConnectionPtr connection = database().Connect();
    db::RecordsetPtr rows = connection->Open(
        "SELECT ALERTTYPE, DOCUMENTLINEID, EXPIRATIONDATE, ACTIVATIONDATE, SENDERID FROM ALERT "
        "WHERE RECEIVERID = 'buyer' ORDER BY ALERTERID");
    for (; !rows->IsEOF(); rows->MoveNext()) {
      const Variant line = rows->Field("DOCUMENTLINEID");
      const Variant expiry = rows->Field("EXPIRATIONDATE");
      // Every limit alert is active from today and comes from nobody.
      EXPECT_EQ(rows->Field("ACTIVATIONDATE").ToDate(), Clock::Today());
      EXPECT_TRUE(rows->Field("SENDERID").IsBlank());
      alerts.push_back({rows->Field("ALERTTYPE").ToLong(), line.IsNull() ? "" : line.ToString(),
                        expiry.IsNull() ? "" : expiry.ToDate().DateOnly().ToIso()});
    }
    Execute("DELETE FROM ALERT");
    return alerts;
  }
};

}  // namespace talvo::testing
