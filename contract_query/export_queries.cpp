// The lines a contract export sends and the result rows the ERP exchange
// left per line: GetValidContractLinesForExport and
// GetExportContractDetails.
#include <vector>

#include "contract_query/contract.h"
#include "contract_query/row_values.h"
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"

namespace talvo::contract_query {
namespace {

constexpr int32_t kNoValidLinesToExport = -2147218939;

// The result rows of one line, in arrival order: one array per row.
struct LineRows {
  int32_t line;
  std::vector<SafeArray> rows;
};

// The rows as the table (field, row) of the export result dictionary.
SafeArray FieldByRow(const std::vector<SafeArray>& rows, int32_t upper) {
  SafeArray table(0, upper, 0, static_cast<int32_t>(rows.size()) - 1);
  for (size_t j = 0; j < rows.size(); ++j) {
    for (int32_t k = 0; k <= upper; ++k) {
      table.At(k, static_cast<int32_t>(j)) = rows[j].At(k);
    }
  }
  return table;
}

}  // namespace

DictionaryPtr Contract::GetValidContractLinesForExport(int32_t contract_id,
                                                       const Variant& field_names) {
  return Guard("TalvoContract.Contract.GetValidContractLinesForExport", [&] {
    auto sql = NewTextAccumulator();
    sql->Add(" SELECT CONTRACTLINEID, ");
    sql->Add(db::JoinColumnNames(field_names, " , "));
    sql->Add(" FROM CONTRACTLINE WHERE CONTRACTHEADERID = ");
    sql->Add(db::SqlLong(contract_id));
    sql->Add(" AND LINESTATUS <> " + std::to_string(EContractLineStatus::Terminated));
    // In line order, so that an export sends (and the ERP numbers) the
    // lines the same way every time.
    sql->Add(" ORDER BY CONTRACTLINEID");
    const SafeArray& names = field_names.AsArray();
    DictionaryPtr lines = ReadQuery(sql->Value(), [&](db::Recordset& rows) {
      auto found = Dictionary::Create();
      const FieldPositions fields = FindFields(rows, names);
      for (; !rows.IsEOF(); rows.MoveNext()) {
        KeyedValues line = TakeKeyedRow(rows, fields, false);
        found->Add(line.key, Variant(std::move(line.values)));
      }
      return found;
    });
    if (lines->Count() == 0) {
      Raise(kNoValidLinesToExport, "No Valid Contract Lines present to export Contract Header");
    }
    return lines;
  });
}

DictionaryPtr Contract::GetExportContractDetails(int32_t contract_id, int32_t result_type,
                                                 const Variant& field_names,
                                                 int32_t contract_line_id,
                                                 const std::string& plant) {
  return Guard("TalvoContract.Contract.GetExportContractDetails", [&] {
    auto sql = NewTextAccumulator();
    sql->Add(" SELECT CONTRACTLINEID, ");
    sql->Add(db::JoinColumnNames(field_names, " , "));
    sql->Add(" FROM CONTRACTRESULT WHERE CONTRACTHEADERID = ");
    sql->Add(db::SqlLong(contract_id));
    if (contract_line_id != 0) sql->Add(" AND CONTRACTLINEID = " + db::SqlLong(contract_line_id));
    if (!plant.empty()) sql->Add(" AND PLANTCODE = " + db::SqlString(plant));
    sql->Add(" AND RESULTTYPE = " + db::SqlLong(result_type));
    // The rows are cut into runs of one line: they must arrive line by line
    // (a line met twice would be added twice).
    sql->Add(" ORDER BY CONTRACTLINEID");
    const SafeArray& names = field_names.AsArray();
    const int32_t upper = names.UBound();
    std::vector<LineRows> runs = ReadQuery(sql->Value(), [&](db::Recordset& rows) {
      std::vector<LineRows> found;
      const FieldPositions fields = FindFields(rows, names);
      for (; !rows.IsEOF(); rows.MoveNext()) {
        KeyedValues row = TakeKeyedRow(rows, fields, true);
        const int32_t line = row.key.ToLong();
        if (found.empty() || found.back().line != line) found.push_back(LineRows{line, {}});
        found.back().rows.push_back(std::move(row.values));
      }
      return found;
    });
    auto details = Dictionary::Create();
    for (const LineRows& run : runs) {
      details->Add(Variant(run.line), Variant(FieldByRow(run.rows, upper)));
    }
    return details;
  });
}

}  // namespace talvo::contract_query
