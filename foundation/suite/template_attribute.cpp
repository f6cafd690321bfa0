/*
 * Answers the attribute-details call against TEMPLATEATTRIBUTE. The requested property names are
 * first checked against its two readable columns. Then each distinct non-blank code is looked up
 * with its own query, and its values are copied, in the requested order, into an array keyed by
 * the code. Methods registers the call with three named parameters; the third, the locale, is
 * ignored by the lookup.
 */
#include "foundation/suite/template_attribute.h"

#include <string>
#include <vector>

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/text.h"

namespace talvo::suite {
namespace {

// Only the table's own columns reach the SQL.
std::string PropertyColumn(const Variant& name) {
  const std::string column = UpperCase(TrimSpaces(name.ToString()));
  if (column != "DATATYPE" && column != "DISPLAYNAME") {
    throw Failure(
        err::kInvalidProcedureCall, "NordeTemplate.Attribute",
        "Invalid procedure call or argument: '" + column + "' is not a property of an attribute");
  }
  return column;
}

// Both lists must be arrays; a single code or name is refused with a type mismatch rather than
// being wrapped.
const SafeArray& ListArgument(const Variant& value, const char* what) {
  if (!value.IsArray()) {
    throw Failure(err::kTypeMismatch, "NordeTemplate.Attribute",
                  std::string("Type mismatch: ") + what + " must be an array");
  }
  return value.AsArray();
}

}  // namespace

DictionaryPtr TemplateAttribute::GetMultipleAttributesDetails(const Variant& codes,
                                                              const Variant& properties,
                                                              const Variant&) {
  std::vector<std::string> columns;
  const SafeArray& wanted = ListArgument(properties, "the properties");
  // The property names are validated before any connection is opened, so a bad name fails without
  // touching the database.
  for (int32_t i : wanted.Indexes()) columns.push_back(PropertyColumn(wanted.At(i)));
  auto details = Dictionary::Create();
  const SafeArray& list = ListArgument(codes, "the attribute codes");
  db::ConnectionPtr connection = GetTalvoConnection();
  for (int32_t i : list.Indexes()) {
    const Variant& code = list.At(i);
    // Blank codes and codes already answered are skipped, so a repeated code costs no second query
    // and keeps its first answer.
    if (code.IsBlank() || details->Exists(code)) continue;
    db::RecordsetPtr row = connection->Open(
        "SELECT DATATYPE, DISPLAYNAME FROM TEMPLATEATTRIBUTE WHERE ATTRIBUTECODE = " +
        db::SqlString(code.ToString()));
    if (!row->IsEOF()) {
      // A zero-based array sized to the requested properties; e.g. properties {"DISPLAYNAME",
      // "DATATYPE"} put the display name at 0 and the data type at 1.
      SafeArray values(0, static_cast<int32_t>(columns.size()) - 1);
      for (size_t c = 0; c < columns.size(); ++c) {
        values.At(static_cast<int32_t>(c)) = row->Field(columns[c]);
      }
      details->Add(code, Variant(std::move(values)));
    }
    CloseRecordset(row);
  }
  CloseConnection(connection);
  return details;
}

const MethodTable& TemplateAttribute::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<TemplateAttribute>("GetMultipleAttributesDetails", 2,
                             {"attributeCodes", "propertyNames", "locale"},
                             [](TemplateAttribute& self, Arguments& a) {
                               return Variant(self.GetMultipleAttributesDetails(a[0], a[1], a[2]));
                             });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
