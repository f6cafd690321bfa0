/*
 * Answers questions about template attributes from TEMPLATEATTRIBUTE, with per-locale names from
 * ATTRIBUTENAME, and writes both tables. GetMultipleAttributesDetails checks the requested
 * property names before opening a connection. It then runs one query per distinct code and fills
 * an array per code in the property order asked. SetAttribute and SetDisplayName write through
 * ReplaceRecord, given key columns and value columns. SetDisplayName requires the attribute itself
 * to be stored first. Methods maps the component's method names and argument names to these
 * members.
 */
#include "foundation/suite/attribute.h"

#include <vector>

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/suite/suite_records.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::suite {
namespace {

constexpr const char* kSource = "NordeTemplate.Attribute";

// A value or an array of values, as a list.
std::vector<Variant> ListOf(const Variant& values) {
  // An array gives its elements, a missing or blank value an empty list, and anything else a
  // one-element list: "COLOUR" becomes {"COLOUR"}.
  if (values.IsArray()) return values.AsArray().elements();
  if (values.IsMissing() || values.IsBlank()) return {};
  return {values};
}

// Names are trimmed and upper-cased, so " displayname " becomes "DISPLAYNAME". Duplicates are kept
// and each fills its own slot; any other name throws before the database is touched.
std::vector<std::string> PropertyNames(const Variant& properties) {
  std::vector<std::string> names;
  for (const Variant& property : ListOf(properties)) {
    std::string name = UpperCase(TrimSpaces(property.ToString()));
    if (name != "ATTRIBUTECODE" && name != "DATATYPE" && name != "DISPLAYNAME") {
      throw Failure(
          err::kInvalidProcedureCall, kSource,
          "Invalid procedure call or argument: '" + name + "' is not a property of an attribute");
    }
    names.push_back(std::move(name));
  }
  return names;
}

// A NULL column is returned as "" so callers always get text.
Variant NullToText(const Variant& value) {
  return value.IsNull() ? Variant("") : value;
}

}  // namespace

DictionaryPtr Attribute::GetMultipleAttributesDetails(const Variant& codes,
                                                      const Variant& properties,
                                                      const Variant& locale) {
  const std::vector<std::string> names = PropertyNames(properties);
  // Without a locale the join compares LOCALEID with NULL, which is never true in SQL. LOCALNAME
  // is then NULL and the attribute's own name is used.
  const std::string locale_literal =
      locale.IsMissing() || locale.IsBlank() ? "NULL" : db::SqlLong(locale.ToLong());
  auto details = Dictionary::Create();
  db::ConnectionPtr connection = GetTalvoConnection();
  for (const Variant& code : ListOf(codes)) {
    // The dictionary key is the code as the caller wrote it; a code asked twice is looked up once,
    // keeping the first entry.
    if (details->Exists(code)) continue;
    db::RecordsetPtr row = connection->Open(
        "SELECT A.ATTRIBUTECODE, A.DATATYPE, A.DISPLAYNAME, N.DISPLAYNAME AS LOCALNAME"
        " FROM TEMPLATEATTRIBUTE AS A LEFT JOIN ATTRIBUTENAME AS N"
        " ON N.ATTRIBUTECODE = A.ATTRIBUTECODE AND N.LOCALEID = " +
        locale_literal + " WHERE A.ATTRIBUTECODE = " + db::SqlString(code.ToString()));
    // A code that is not stored gets no entry.
    if (row->IsEOF()) continue;
    // One slot per requested name: for {"DATATYPE", "DISPLAYNAME"}, slot 0 holds the data type
    // (e.g. 3) and slot 1 the name.
    SafeArray values(0, static_cast<int32_t>(names.size()) - 1);
    for (size_t k = 0; k < names.size(); ++k) {
      Variant value;
      if (names[k] == "DISPLAYNAME") {
        // The translation wins when there is one: with locale 1031 stored as "Farbe", "Farbe" is
        // returned; otherwise the own name, or "" when that is NULL.
        value = row->Field("LOCALNAME").IsNull() ? NullToText(row->Field("DISPLAYNAME"))
                                                 : row->Field("LOCALNAME");
      } else {
        // ATTRIBUTECODE comes back as stored, which may differ in case from the key the caller
        // wrote.
        value = NullToText(row->Field(names[k]));
      }
      values.At(static_cast<int32_t>(k)) = std::move(value);
    }
    details->Add(code, Variant(std::move(values)));
    CloseRecordset(row);
  }
  CloseConnection(connection);
  return details;
}

void Attribute::SetAttribute(const std::string& code, const Variant& data_type,
                             const Variant& display_name) {
  const std::string key = RequiredCode(code, kSource, "An attribute code");
  // A missing or blank data type is stored as NULL, any other value as a whole number; the display
  // name is stored as passed.
  ReplaceRecord("TEMPLATEATTRIBUTE", *Columns({{"ATTRIBUTECODE", Variant(key)}}),
                *Columns({{"DATATYPE", data_type.IsMissing() || data_type.IsBlank()
                                           ? Variant::Null()
                                           : Variant(data_type.ToLong())},
                          {"DISPLAYNAME", display_name}}));
}

void Attribute::SetDisplayName(const std::string& code, int32_t locale,
                               const std::string& display_name) {
  const std::string key = RequiredCode(code, kSource, "An attribute code");
  // Refusing an unknown code keeps ATTRIBUTENAME from holding names of attributes that are not
  // stored.
  if (!CheckIfExistsInTable("TEMPLATEATTRIBUTE", SafeArray::FromList({Variant("ATTRIBUTECODE")}),
                            SafeArray::FromList({Variant(key)}),
                            SafeArray::FromList({Variant(true)}))) {
    throw Failure(err::kInvalidProcedureCall, kSource, "Attribute '" + key + "' is not stored");
  }
  // Keyed by code and locale, so a second call for the same locale replaces the earlier name.
  ReplaceRecord("ATTRIBUTENAME",
                *Columns({{"ATTRIBUTECODE", Variant(key)}, {"LOCALEID", Variant(locale)}}),
                *Columns({{"DISPLAYNAME", Variant(display_name)}}));
}

const MethodTable& Attribute::Methods() const {
  // Built once, on the first call; later calls return the same table.
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Attribute>("GetMultipleAttributesDetails", 2, {"codes", "properties", "locale"},
                     [](Attribute& self, Arguments& a) {
                       return Variant(self.GetMultipleAttributesDetails(a[0], a[1], a[2]));
                     });
    t.Add<Attribute>("SetAttribute", 1, {"code", "dataType", "displayName"},
                     [](Attribute& self, Arguments& a) {
                       self.SetAttribute(a[0].ToString(), a[1], a[2]);
                       return Variant();
                     });
    t.Add<Attribute>("SetDisplayName", 3, {"code", "locale", "displayName"},
                     [](Attribute& self, Arguments& a) {
                       self.SetDisplayName(a[0].ToString(), a[1].ToLong(), a[2].ToString());
                       return Variant();
                     });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
