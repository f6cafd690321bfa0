// The detail queries: a contract's header, lines, tiers, user data,
// attachments and delivery schedules as dictionaries and arrays.
#include <vector>

#include "contract_query/contract.h"
#include "contract_query/row_values.h"
#include "foundation/components/component_host.h"
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/index_range.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_query {
namespace {

// Reads one row of a table into a dictionary. Every column is selected when field_names is
// Missing; otherwise only the names joined by JoinColumnNames are selected. `where` is appended as
// it stands, so it must carry its own leading space and WHERE keyword.
DictionaryPtr RowDetails(const std::string& table_fragment, const Variant& field_names,
                         const std::string& where) {
  auto sql = NewTextAccumulator();
  // Only a Missing argument selects every column. Any other value, an empty array included, goes
  // through JoinColumnNames.
  if (field_names.IsMissing()) {
    sql->Add("SELECT * FROM " + table_fragment);
  } else {
    sql->Add("SELECT ");
    sql->Add(db::JoinColumnNames(field_names));
    sql->Add(" FROM " + table_fragment);
  }
  sql->Add(where);
  return ReadQuery(sql->Value(), [](db::Recordset& rows) { return FirstRowDictionary(rows); });
}

// True when `field_names` holds an array with at least one non-blank name.
bool HasFieldNames(const Variant& field_names) {
  // A non-array such as Empty or Null gives false. So does an array of blanks only, for example
  // {"", ""}.
  if (!field_names.IsArray()) return false;
  for (const Variant& name : field_names.AsArray().elements()) {
    if (!name.IsBlank()) return true;
  }
  return false;
}

}  // namespace

DictionaryPtr Contract::GetContractHeaderDetails(int32_t contract_header_id,
                                                 const Variant& field_names) {
  return Guard("TalvoContract.Contract.GetContractHeaderDetails", [&] {
    return RowDetails("CONTRACTHEADER", field_names,
                      " WHERE CONTRACTHEADERID = " + db::SqlLong(contract_header_id));
  });
}

bool Contract::IsLinePresent(int32_t contract_header_id) {
  return Guard("TalvoContract.Contract.IsLinePresent", [&] {
    // The three one-element arrays run in parallel: column, value and a per-column flag. This asks
    // whether any CONTRACTLINE row carries the header id.
    return CheckIfExistsInTable("CONTRACTLINE", SafeArray::FromList({Variant("CONTRACTHEADERID")}),
                                SafeArray::FromList({Variant(contract_header_id)}),
                                SafeArray::FromList({Variant(false)}));
  });
}

DictionaryPtr Contract::GetContractLineDetails(int32_t contract_header_id, int32_t contract_line_id,
                                               const Variant& field_names) {
  return Guard("TalvoContract.Contract.GetContractLineDetails", [&] {
    return RowDetails("CONTRACTLINE", field_names,
                      " WHERE CONTRACTHEADERID = " + db::SqlLong(contract_header_id) +
                          " AND CONTRACTLINEID = " + db::SqlLong(contract_line_id));
  });
}

DictionaryPtr Contract::GetAllLinesFromHeader(int32_t header_id, const Variant& field_names) {
  return Guard("TalvoContract.Contract.GetAllLinesFromHeader", [&]() -> DictionaryPtr {
    // The check comes before any SQL is built, so no query runs for a list that names no column.
    if (!HasFieldNames(field_names)) return nullptr;
    auto sql = NewTextAccumulator();
    // CONTRACTLINEID is selected ahead of the named columns. Each row's key, converted to a long,
    // becomes the line's entry in the result.
    sql->Add("SELECT CONTRACTLINEID, ");
    sql->Add(db::JoinColumnNames(field_names));
    sql->Add(" FROM CONTRACTLINE WHERE CONTRACTHEADERID = ");
    sql->Add(db::SqlLong(header_id));
    const SafeArray& names = field_names.AsArray();
    return ReadQuery(sql->Value(), [&](db::Recordset& rows) {
      auto lines = Dictionary::Create();
      lines->Reserve(static_cast<size_t>(rows.RecordCount()));
      const FieldPositions fields = FindFields(rows, names);
      for (; !rows.IsEOF(); rows.MoveNext()) {
        KeyedValues line = TakeKeyedRow(rows, fields, true);
        lines->Add(Variant(line.key.ToLong()), Variant(std::move(line.values)));
      }
      return lines;
    });
  });
}

Variant Contract::GetPriceDiscountBreakups(int32_t header_id, int32_t line_id,
                                           int32_t breakup_kind) {
  return Guard("TalvoContract.Contract.GetPriceDiscountBreakups", [&] {
    // Any kind other than PRICE reads CONTRACTDISCOUNT, so an unknown kind returns discount tiers.
    const bool price = breakup_kind == EBreakupKind::PRICE;
    auto sql = NewTextAccumulator();
    sql->Add(price ? "SELECT * FROM CONTRACTPRICE WHERE CONTRACTHEADERID = "
                   : "SELECT * FROM CONTRACTDISCOUNT WHERE CONTRACTHEADERID = ");
    sql->Add(db::SqlLong(header_id));
    sql->Add(" AND CONTRACTLINEID = ");
    sql->Add(db::SqlLong(line_id));
    // Tiers come back in ascending quantity, so row r of the table is the r-th lowest break.
    sql->Add(" ORDER BY QUANTITY");
    return ReadQuery(sql->Value(), [&](db::Recordset& rows) {
      if (rows.IsEOF()) return Variant();
      static const std::vector<const char*> kPriceFields = {"QUANTITY", "PRICE"};
      static const std::vector<const char*> kDiscountFields = {"QUANTITY", "DISCPERC",
                                                               "DISCAMOUNT"};
      const auto& fields = price ? kPriceFields : kDiscountFields;
      // The table is indexed (field, row). For example, three price tiers make a 2 x 3 array:
      // table(0, r) is the quantity and table(1, r) is the price of tier r.
      SafeArray table(0, static_cast<int32_t>(fields.size()) - 1, 0, rows.RecordCount() - 1);
      for (int32_t row = 0; !rows.IsEOF(); rows.MoveNext(), ++row) {
        for (size_t field = 0; field < fields.size(); ++field) {
          table.At(static_cast<int32_t>(field), row) = rows.Field(fields[field]);
        }
      }
      return Variant(std::move(table));
    });
  });
}

DictionaryPtr Contract::GetContractUserData(int32_t header_id, int32_t line_id,
                                            const Variant& attribute_code) {
  return Guard("TalvoContract.Contract.GetContractUserData", [&] {
    auto sql = NewTextAccumulator();
    sql->Add("SELECT * FROM CONTRACTUSERDATA WHERE CONTRACTHEADERID = ");
    sql->Add(db::SqlLong(header_id));
    sql->Add(" AND CONTRACTLINEID = ");
    sql->Add(db::SqlLong(line_id));
    // A Missing code returns every attribute of the line. A given code is quoted through SqlText.
    if (!attribute_code.IsMissing()) {
      sql->Add(" AND ATTRIBUTECODE = ");
      sql->Add(db::SqlText(attribute_code.ToString()));
    }
    return ReadQuery(sql->Value(), [](db::Recordset& rows) {
      auto user_data = Dictionary::Create();
      for (; !rows.IsEOF(); rows.MoveNext()) {
        // Keyed by ATTRIBUTECODE, each value is a three-element array of unit, value and text,
        // each passed through NullToEmpty.
        user_data->Add(rows.Field("ATTRIBUTECODE"),
                       Variant(SafeArray::FromList({NullToEmpty(rows.Field("UNITCODE")),
                                                    NullToEmpty(rows.Field("VALUE")),
                                                    NullToEmpty(rows.Field("TEXTVALUE"))})));
      }
      return user_data;
    });
  });
}

DictionaryPtr Contract::getMultipleContractHeaderFields(const Variant& contract_header_ids,
                                                        const Variant& field_names) {
  return Guard("TalvoContract.Contract.getMultipleContractHeaderFields", [&] {
    auto sql = NewTextAccumulator();
    sql->Add("SELECT CONTRACTHEADERID,");
    sql->Add(db::JoinColumnNames(field_names));
    sql->Add(" FROM CONTRACTHEADER WHERE");
    sql->Add(" CONTRACTHEADERID IN (");
    // The header ids are rendered by JoinWholeNumbers into the IN list.
    sql->Add(db::JoinWholeNumbers(contract_header_ids));
    sql->Add(")");
    const SafeArray& names = field_names.AsArray();
    return ReadQuery(sql->Value(), [&](db::Recordset& rows) {
      auto headers = Dictionary::Create();
      // Field positions are looked up only when rows came back. With none, an empty dictionary is
      // returned rather than null.
      if (rows.RecordCount() > 0) {
        const FieldPositions fields = FindFields(rows, names);
        for (; !rows.IsEOF(); rows.MoveNext()) {
          // The key is stored as read, unlike GetAllLinesFromHeader, which converts its key to a
          // long.
          KeyedValues header = TakeKeyedRow(rows, fields, false);
          headers->Add(header.key, Variant(std::move(header.values)));
        }
      }
      return headers;
    });
  });
}

Variant Contract::GetContractHdrLineAttachments(int32_t contract_header_id,
                                                int32_t contract_line_id) {
  return Guard("TalvoContract.Contract.GetContractHdrLineAttachments", [&] {
    // The check comes before GetComponent, so an uninstalled attachment component fails with
    // kCannotCreateObject and a readable message.
    if (!ComponentRegistry::Instance().Has("TalvoGeneralMTS.Attachment")) {
      Raise(err::kCannotCreateObject,
            "Attachments are not available: TalvoGeneralMTS.Attachment is not installed");
    }
    ObjectPtr attachments = GetComponent("TalvoGeneralMTS.Attachment");
    return CallByName(attachments, "GetHeaderLineAttachments",
                      {Variant(int32_t{EDocumentType::Contract}), Variant(contract_header_id),
                       Variant(contract_line_id)});
  });
}

DictionaryPtr Contract::GetContractDeliverySchedule(int32_t contract_header_id,
                                                    int32_t contract_line_id) {
  return Guard("TalvoContract.Contract.GetContractDeliverySchedule", [&]() -> DictionaryPtr {
    auto sql = NewTextAccumulator();
    sql->Add("SELECT CONTRACTLINEID, DELIVERYDATE, QUANTITY FROM CONTRACTDELSCHEDULE");
    sql->Add(" WHERE CONTRACTHEADERID=");
    sql->Add(db::SqlLong(contract_header_id));
    // A line id of 0 leaves the query covering every line of the contract.
    if (contract_line_id != 0) {
      sql->Add(" AND CONTRACTLINEID=");
      sql->Add(db::SqlLong(contract_line_id));
    }
    // Runs of one line each, each run in date order.
    sql->Add(" ORDER BY CONTRACTLINEID ASC, DELIVERYDATE ASC");
    // The recordset is detached and the connection closed before any row is read. The connection
    // is therefore not held while the rows are cut into runs.
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql->Value());
    rows->Detach();
    CloseConnection(connection);
    // A contract without schedules returns null, not an empty dictionary.
    if (rows->IsEOF()) return nullptr;

    // The rows arrive grouped by line: cut them into runs of one line each.
    auto schedules = Dictionary::Create();
    struct Run {
      int32_t line;
      std::vector<std::pair<Variant, Variant>> rows;
    };
    std::vector<Run> runs;
    for (; !rows->IsEOF(); rows->MoveNext()) {
      int32_t line = rows->Field("CONTRACTLINEID").ToLong();
      // A new run starts whenever the line id changes. This relies on the ORDER BY: without it,
      // rows of one line separated by another line would start a second run for the same line.
      if (runs.empty() || runs.back().line != line) runs.push_back(Run{line, {}});
      runs.back().rows.emplace_back(rows->Field("DELIVERYDATE"), rows->Field("QUANTITY"));
    }
    // The recordset is closed only after every row has been copied into the runs.
    CloseRecordset(rows);
    for (const Run& run : runs) {
      // The table is indexed (field, row). For example, a line with three dates gives a 2 x 3
      // array, with table(0, j) the date and table(1, j) the quantity, in date order.
      SafeArray table(0, 1, 0, static_cast<int32_t>(run.rows.size()) - 1);
      for (size_t j = 0; j < run.rows.size(); ++j) {
        table.At(0, static_cast<int32_t>(j)) = run.rows[j].first;
        table.At(1, static_cast<int32_t>(j)) = run.rows[j].second;
      }
      // Each run becomes the entry under its line id.
      schedules->Add(Variant(run.line), Variant(std::move(table)));
    }
    return schedules;
  });
}

}  // namespace talvo::contract_query
