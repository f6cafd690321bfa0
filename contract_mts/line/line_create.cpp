// Creating contract lines and numbering them within their header.
#include <optional>
#include <string>
#include <vector>

#include "contract_mts/line/contract_line.h"
#include "contract_mts/line/contract_utility.h"
#include "contract_mts/line/line_errors.h"
#include "contract_mts/line/line_values.h"
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_mts {
namespace {

// A value compared as a number; nothing for NULL, which compares with
// nothing.  Empty reads as 0, a boolean true as the flag value 1.
std::optional<double> ComparableNumber(const Variant& value) {
  if (value.IsNull()) return std::nullopt;
  if (value.type() == VarType::Boolean) return value.ToBool() ? 1.0 : 0.0;
  return value.ToDouble();
}

// Keys name columns in any case: "origin" is the caller's ORIGIN.
Variant Given(const Dictionary& values, const char* column) {
  return values.Item(ColumnKey(values, column));
}

void AddDefaults(Dictionary& values) {
  if (!HasColumn(values, "ORIGIN")) {
    values.Add(Variant("ORIGIN"), Variant(int32_t{EContractOrigin::Manual}));
  }
  if (!HasColumn(values, "EFFECTIVEDATE")) {
    values.Add(Variant("EFFECTIVEDATE"), Variant(Clock::Today()));
  }
  // Under value control the maximum quantity may not stay below the
  // contracted quantity.
  const auto control = ComparableNumber(Given(values, "VALUECONTROL"));
  const auto maximum = ComparableNumber(Given(values, "MAXQUANTITY"));
  const auto quantity = ComparableNumber(Given(values, "QUANTITY"));
  if (control == 1.0 && maximum && quantity && *maximum < *quantity) {
    values.SetItem(ColumnKey(values, "MAXQUANTITY"), Given(values, "QUANTITY"));
  }
}

// An amount input of the new row.  A column the caller did not give reads
// as 0; a blank the caller gave is NULL and fails the conversion.
double AmountInput(const db::Recordset& row, const Dictionary& values, const char* column) {
  if (!HasColumn(values, column)) return 0.0;
  return row.Field(column).ToDouble();
}

// The header as a line writer needs it: whether it is there, and the
// highest line number under it (0 for none).
struct HeaderLines {
  bool exists = false;
  int32_t highest = 0;
};

// The number handed out is only free until this transaction ends: hold the
// header so that a concurrent writer waits and then reads this one's line
// (CONTRACTHEADERID, CONTRACTLINEID is a key, so a writer that did not wait
// would fail, never overwrite).  The header's presence is read in the same
// statement as the highest number, after the lock.
HeaderLines LockHeaderLines(db::Connection& connection, int32_t header_id) {
  const std::string header = db::SqlLong(header_id);
  auto sql = NewTextAccumulator();
  sql->Add("SELECT MAX(CONTRACTLINEID), ");
  sql->Add("(SELECT COUNT(*) FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " + header + ") ");
  sql->Add("FROM CONTRACTLINE WHERE CONTRACTHEADERID = " + header);
  const std::optional<std::vector<Variant>> read = db::ReadAfterLockingRows(
      connection, "CONTRACTHEADER", "CONTRACTHEADERID = " + header, sql->Value());
  HeaderLines lines;
  if (read && read->size() == 2) {
    const Variant& highest = (*read)[0];
    lines.exists = (*read)[1].ToLong() > 0;
    lines.highest = highest.IsNull() ? 0 : highest.ToLong();
  }
  return lines;
}

}  // namespace

int32_t ContractLine::CreateContractLine(int32_t header_id, const DictionaryPtr& line_values) {
  return Guard("TalvoContractMTS.ContractLine.CreateContractLine", Votes::Yes, [&] {
    Dictionary& values = *line_values;
    db::ConnectionPtr connection = GetTalvoConnection();
    const HeaderLines header = LockHeaderLines(*connection, header_id);
    if (!header.exists) Raise(kLineHeaderDoesNotExist, "Contract Header does not exist");
    AddDefaults(values);

    db::RecordsetPtr line = connection->Open("SELECT * FROM CONTRACTLINE WHERE 0=1",
                                             db::CursorType::Static, db::LockType::Optimistic);
    line->AddNew();
    line->SetField("CONTRACTHEADERID", Variant(header_id));
    line->SetField("CONTRACTLINEID", Variant(header.highest + 1));
    // The caller's entries come after the numbering: an entry for
    // CONTRACTHEADERID or CONTRACTLINEID replaces it.
    for (const auto& entry : values.entries()) {
      line->SetField(db::CheckedColumnName(entry.key),
                     entry.value.IsBlank() ? Variant::Null() : entry.value);
    }
    line->SetField(
        "LINEAMOUNT",
        Variant(ContractUtility::CalculateAmount(
            AmountInput(*line, values, "QUANTITY"), AmountInput(*line, values, "PRICE"),
            AmountInput(*line, values, "DISCPERC"), AmountInput(*line, values, "DISCAMOUNT"),
            AmountInput(*line, values, "LANDEDCOST"))));
    line->Update();
    const int32_t line_id = line->Field("CONTRACTLINEID").ToLong();
    VoteComplete();
    CloseRecordset(line);
    CloseConnection(connection);
    return line_id;
  });
}

int32_t ContractLine::GetMaxLineIdInHeader(int32_t header_id, const db::ConnectionPtr& connection) {
  return Guard("TalvoContractMTS.ContractLine.GetMaxLineIdInHeader", [&] {
    if (!connection) Raise(err::kObjectRequired, "Object required: a connection");
    return LockHeaderLines(*connection, header_id).highest;
  });
}

}  // namespace talvo::contract_mts
