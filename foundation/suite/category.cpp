/*
 * Reads and writes the fields of categories kept in NORDECATEGORYFIELD, one row per category and
 * field name. Every field name passes through FieldName, in reads and writes alike. It is trimmed
 * and upper-cased, and a blank one is refused. GetCategoryFields runs one query per requested name
 * on one connection. SetCategoryField deletes the stored row and inserts the new value unless it
 * is blank.
 */
#include "foundation/suite/category.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::suite {
namespace {

std::string FieldName(const Variant& name) {
  // A blank variant counts as empty, so blank, "" and "  " all throw; " rfqworkflowgrpcode "
  // becomes "RFQWORKFLOWGRPCODE".
  const std::string field = UpperCase(TrimSpaces(name.IsBlank() ? std::string() : name.ToString()));
  if (field.empty()) {
    throw Failure(err::kInvalidProcedureCall, "NordeCategory.Category",
                  "Invalid procedure call or argument: a blank field name");
  }
  return field;
}

}  // namespace

DictionaryPtr Category::GetCategoryFields(int32_t category_id, const Variant& field_names) {
  std::vector<std::string> names;
  // All names are checked before the connection is opened, so one bad name fails the whole call
  // with nothing read.
  if (field_names.IsArray()) {
    for (const Variant& name : field_names.AsArray().elements()) names.push_back(FieldName(name));
  } else {
    names.push_back(FieldName(field_names));
  }
  auto fields = Dictionary::Create();
  db::ConnectionPtr connection = GetTalvoConnection();
  for (const std::string& name : names) {
    db::RecordsetPtr row = connection->Open(
        "SELECT FIELDVALUE FROM NORDECATEGORYFIELD WHERE CATEGORYID = " + db::SqlLong(category_id) +
        " AND FIELDNAME = " + db::SqlString(name));
    // A NULL value counts as absent. Names that normalize alike, e.g. "capex" and "CAPEX", give
    // one entry, the first.
    if (!row->IsEOF() && !row->Field(0).IsNull() && !fields->Exists(Variant(name))) {
      fields->Add(Variant(name), row->Field(0));
    }
    CloseRecordset(row);
  }
  CloseConnection(connection);
  return fields;
}

void Category::SetCategoryField(int32_t category_id, const std::string& field_name,
                                const Variant& value) {
  const std::string name = FieldName(Variant(field_name));
  db::ConnectionPtr connection = GetTalvoConnection();
  // Deleting first lets one insert serve whether or not the field was stored; with a blank value
  // only the delete runs, which removes the field.
  connection->Execute("DELETE FROM NORDECATEGORYFIELD WHERE CATEGORYID = " +
                      db::SqlLong(category_id) + " AND FIELDNAME = " + db::SqlString(name));
  if (!value.IsMissing() && !value.IsBlank()) {
    // The value is stored trimmed, as text.
    connection->Execute(
        "INSERT INTO NORDECATEGORYFIELD (CATEGORYID, FIELDNAME, FIELDVALUE) VALUES (" +
        db::SqlLong(category_id) + ", " + db::SqlString(name) + ", " +
        db::SqlString(TrimSpaces(value.ToString())) + ")");
  }
  CloseConnection(connection);
}

const MethodTable& Category::Methods() const {
  // Built once, on the first call.
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Category>("GetCategoryFields", 2, {"categoryId", "fieldNames"},
                    [](Category& self, Arguments& a) {
                      return Variant(self.GetCategoryFields(a[0].ToLong(), a[1]));
                    });
    t.Add<Category>("SetCategoryField", 2, {"categoryId", "fieldName", "value"},
                    [](Category& self, Arguments& a) {
                      self.SetCategoryField(a[0].ToLong(), a[1].ToString(), a[2]);
                      return Variant();
                    });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
