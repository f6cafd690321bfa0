// What the tests of contract copies, deletion and contracts from
// quotations share: a site with an attachment store, the two maintenance
// components, quotation tables built row by row, a census of every row and
// file a contract can own, and a database trigger that makes one write fail.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/attachment_fixture.h"

namespace talvo::testing {

constexpr int32_t kQuotationDocument = 2;  // EDocumentType Quotation
constexpr int32_t kContractDocument = 6;   // EDocumentType Contract

// A (field, row) table from rows of fields.
inline Variant FieldRows(const std::vector<std::vector<Variant>>& rows) {
  const int32_t fields = rows.empty() ? 0 : static_cast<int32_t>(rows.front().size());
  SafeArray table(0, fields - 1, 0, static_cast<int32_t>(rows.size()) - 1);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int32_t f = 0; f < fields; ++f) table.At(f, static_cast<int32_t>(r)) = rows[r][f];
  }
  return Variant(std::move(table));
}

// A quotation line of quotation "Q-100" with every required field given:
// 10 EA of product 500 + number at 4.00, landed cost 5.00, amount 40.00.
inline std::vector<Variant> QuotationLine(int32_t number) {
  std::vector<Variant> row(29, Variant::Null());
  row[0] = Variant("Q-100");
  row[1] = Variant(number);
  row[2] = Variant(500 + number);
  row[3] = Variant("P-" + std::to_string(number));
  row[4] = Variant("Quoted part " + std::to_string(number));
  row[5] = Variant(10.0);
  row[6] = Variant("EA");
  row[7] = Variant(DateTime::FromParts(2027, 1, 1));
  row[8] = Variant(DateTime::FromParts(2027, 6, 30));
  row[10] = Variant(int32_t{1});
  row[11] = Variant(int32_t{1});
  row[12] = Variant(4.0);
  row[13] = Variant(2.0);
  row[14] = Variant(5.0);
  row[15] = Variant(1.0);
  row[17] = Variant(19.0);
  row[20] = Variant("  ");  // blank remark: stored as NULL
  row[22] = Variant(40.0);
  row[23] = Variant(int32_t{14});
  return row;
}

class ContractDocumentsTest : public AttachmentTest {
 protected:
  void SetUp() override {
    AttachmentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Clock::Set(DateTime::FromParts(2026, 12, 11, 10, 15, 0));
    contract_ = GetComponent("TalvoContractMTS.Contract");
    lines_ = GetComponent("TalvoContractMTS.ContractLine");
  }
  void TearDown() override {
    for (const auto& [name, table] : triggers_) DropTrigger(name, table);
    Clock::Set(std::nullopt);
    AttachmentTest::TearDown();
  }

  Variant Contract(const std::string& method, VariantList args) {
    return CallByName(contract_, method, std::move(args));
  }
  Variant Lines(const std::string& method, VariantList args) {
    return CallByName(lines_, method, std::move(args));
  }

  // One column of a stored line or header, as written.
  Variant LineColumn(int32_t header, int32_t line, const std::string& column) {
    return QueryValue("SELECT " + column + " FROM CONTRACTLINE WHERE CONTRACTHEADERID = " +
                      std::to_string(header) + " AND CONTRACTLINEID = " + std::to_string(line));
  }
  Variant HeaderColumn(int32_t header, const std::string& column) {
    return QueryValue("SELECT " + column +
                      " FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " + std::to_string(header));
  }

  int32_t NewHeader(std::initializer_list<std::pair<const char*, Variant>> entries = {}) {
    auto values = Dictionary::Create();
    for (const auto& [key, value] : entries) values->Add(Variant(key), value);
    return Contract("CreateContractHeader", {Variant(values)}).ToLong();
  }

  // A file attached to quotation 40 (at `quotation_line`, 0: the header),
  // as the attachment row InsertAttachments takes from elsewhere.
  Variant QuotationFile(int32_t quotation_line, const std::string& name,
                        const std::string& content) {
    const int32_t id = Upload(kQuotationDocument, 40, name, content, quotation_line);
    const std::string folder = Below(Install(), "Quotation", 40, quotation_line, id).string() + "/";
    return Variant(SafeArray::FromList({Variant(quotation_line), Variant(folder),
                                        Variant(StoredName(id)), Variant(false), Variant::Null()}));
  }

  // Rows of every table a contract owns, and the files of the contract
  // store: what a failed call must leave as it found it.
  std::map<std::string, int32_t> Census() {
    std::map<std::string, int32_t> census;
    for (const char* table : {"CONTRACTHEADER", "CONTRACTLINE", "CONTRACTPRICE", "CONTRACTDISCOUNT",
                              "CONTRACTDELSCHEDULE", "CONTRACTUSERDATA", "CONTRACTRESULT"}) {
      census[table] = CountRows(table);
    }
    census["ATTACHMENT"] = CountRows("ATTACHMENT", "OBJECTTYPE = 6");
    census["contract files"] = ContractFiles();
    return census;
  }
  int32_t ContractFiles() const {
    const std::filesystem::path root =
        Install() / "Talvo" / "FILESTORAGE" / "USERDATA" / "Contract";
    int32_t files = 0;
    std::error_code error;
    if (!std::filesystem::exists(root, error)) return 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) ++files;
    }
    return files;
  }

  // Makes the database refuse `operation` (INSERT or DELETE) on `table` for
  // rows where `condition` holds (in terms of NEW or OLD), until the test
  // ends.
  void RefuseWrite(const std::string& table, const std::string& operation,
                   const std::string& condition) {
    const std::string name = "REFUSE_" + std::to_string(triggers_.size());
    db::ConnectionPtr connection = database().Connect();
    if (engine() == db::Engine::SQLite) {
      connection->ExecuteNative("CREATE TRIGGER " + name + " BEFORE " + operation + " ON " + table +
                                " WHEN " + condition +
                                " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    } else {
      const std::string row = operation == "DELETE" ? "OLD" : "NEW";
      connection->ExecuteNative(
          "CREATE FUNCTION " + name + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF " +
          condition + " THEN RAISE EXCEPTION 'refused'; END IF; RETURN " + row + "; END $$");
      connection->ExecuteNative("CREATE TRIGGER " + name + " BEFORE " + operation + " ON " + table +
                                " FOR EACH ROW EXECUTE FUNCTION " + name + "()");
    }
    triggers_.emplace_back(name, table);
  }

  ObjectPtr contract_;
  ObjectPtr lines_;

 private:
  void DropTrigger(const std::string& name, const std::string& table) {
    db::ConnectionPtr connection = database().Connect();
    if (engine() == db::Engine::SQLite) {
      connection->ExecuteNative("DROP TRIGGER IF EXISTS " + name);
    } else {
      connection->ExecuteNative("DROP TRIGGER IF EXISTS " + name + " ON " + table);
      connection->ExecuteNative("DROP FUNCTION IF EXISTS " + name + "()");
    }
  }
  std::vector<std::pair<std::string, std::string>> triggers_;
};

}  // namespace talvo::testing
