// Listings of contract lines and headers with chosen or fixed columns:
// the active lines of a product by supplier, and a buyer's draft contracts
// with one partner in one category.
#include <string>
#include <vector>

#include "contract_query/contract.h"
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/enums/enums.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/schema/schema.h"
#include "foundation/values/index_range.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::contract_query {
namespace {

// The header holds the partner, the contract and the currency; every other
// name is a line column.  A name enters the SQL only once it is known to be
// a column of the table it is taken from.
std::string QualifiedColumn(const Variant& requested) {
  const std::string name = UpperCase(db::CheckedColumnName(requested));
  const bool header =
      name == "BUSINESSPARTNERID" || name == "CONTRACTHEADERID" || name == "CURRENCYCODE";
  const char* table = header ? "CONTRACTHEADER" : "CONTRACTLINE";
  if (!schema::ColumnKind(table, name)) {
    Raise(db::kUnsafeSqlArgument,
          "Invalid procedure call or argument: '" + name + "' is not a column of " + table);
  }
  return std::string(table) + "." + name;
}

struct SelectList {
  std::string sql;
  std::vector<std::string> columns;  // bare names, in the order of the caller's names
};

SelectList SupplierSelectList(const SafeArray& names) {
  if (names.empty()) {
    Raise(db::kUnsafeSqlArgument, "Invalid procedure call or argument: no field names given");
  }
  SelectList list;
  for (int32_t k : names.Indexes()) {
    const std::string column = QualifiedColumn(names.At(k));
    list.sql += (list.sql.empty() ? " " : ", ") + column;
    list.columns.push_back(column.substr(column.find('.') + 1));
  }
  return list;
}

}  // namespace

Variant Contract::GetActiveContractFieldsperSupplier(int32_t product_id,
                                                     const Variant& line_field_names) {
  return Guard("TalvoContract.Contract.GetActiveContractFieldsperSupplier", [&] {
    const SafeArray& names = line_field_names.AsArray();
    const SelectList select = SupplierSelectList(names);
    auto sql = NewTextAccumulator();
    sql->Add(" SELECT " + select.sql + " FROM CONTRACTLINE, CONTRACTHEADER ");
    sql->Add(" WHERE CONTRACTLINE.PRODID = " + db::SqlLong(product_id));
    sql->Add(" AND CONTRACTLINE.CONTRACTHEADERID = ");
    sql->Add(" CONTRACTHEADER.CONTRACTHEADERID");
    // Only the line's status counts: a line is activated only under an
    // active header, and terminating a header terminates its lines.
    sql->Add(" AND CONTRACTLINE.LINESTATUS = " + std::to_string(EContractLineStatus::Active));
    sql->Add(" ORDER BY CONTRACTHEADER.BUSINESSPARTNERID, ");
    sql->Add(" CONTRACTHEADER.CONTRACTHEADERID, CONTRACTLINE.CONTRACTLINEID");
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql->Value());
    Variant result;
    if (!rows->IsEOF()) {
      // Row first, then the field, indexed 0..upper bound of the names.
      SafeArray table(0, rows->RecordCount() - 1, 0, names.UBound());
      for (int32_t row = 0; !rows->IsEOF(); rows->MoveNext(), ++row) {
        for (int32_t k : names.Indexes()) {
          Variant value = rows->Field(static_cast<int32_t>(k - names.LBound()));
          if (!value.IsNull()) table.At(row, k) = std::move(value);
        }
      }
      result = Variant(std::move(table));
    }
    CloseRecordset(rows);
    CloseConnection(connection);
    return result;
  });
}

Variant Contract::GetAllContractsPerBPAndCatgCode(int32_t partner_id, int32_t category_id,
                                                  const std::string& buyer_id) {
  return Guard("TalvoContract.Contract.GetAllContractsPerBPAndCatgCode", [&] {
    if (partner_id <= 0 || category_id <= 0) return Variant();
    auto sql = NewTextAccumulator();
    sql->Add(" SELECT CONTRACTHEADERID,TITLE,EFFECTIVEDATE");
    sql->Add(" , EXPIRYDATE FROM CONTRACTHEADER");
    sql->Add(" WHERE BUSINESSPARTNERID = " + db::SqlLong(partner_id));
    sql->Add(" AND CATEGORYID = " + db::SqlLong(category_id));
    sql->Add(" AND HEADERSTATUS = " + std::to_string(EContractHeaderStatus::UnderDraft));
    sql->Add(" AND BUYERID = " + db::SqlText(buyer_id));
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql->Value());
    Variant result;
    if (!rows->IsEOF()) {
      SafeArray table(0, rows->RecordCount() - 1, 0, 3);
      for (int32_t row = 0; !rows->IsEOF(); rows->MoveNext(), ++row) {
        for (int32_t field : IndexRange(0, 3)) table.At(row, field) = rows->Field(field);
      }
      result = Variant(std::move(table));
    }
    CloseRecordset(rows);
    CloseConnection(connection);
    return result;
  });
}

}  // namespace talvo::contract_query
