/*
 * Reads and writes translated label texts in the I18NTEXT table, one row per locale and label
 * code. LabelText is the reading path and falls back to the code itself. SetText and RemoveText
 * are the component's writing path: both address rows through KeyCondition on the shared contract
 * connection, and Methods maps their names for dispatch.
 */
#include "foundation/framework/i18n_text.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo::framework {
namespace {

// Builds the WHERE condition for one locale and label, with the label quoted as a SQL string
// literal.
std::string KeyCondition(int32_t locale_id, const std::string& label) {
  return "LOCALEID = " + db::SqlLong(locale_id) + " AND LABEL = " + db::SqlString(label);
}

// Label codes are looked up exactly as stored; a blank one would never be
// asked for.
std::string CheckedLabel(const std::string& label) {
  // Surrounding spaces are removed before storing, so " QLB " is stored as "QLB".
  std::string trimmed(TrimSpaces(label));
  if (trimmed.empty()) {
    throw Failure(err::kInvalidProcedureCall, "Talvo.I18NText",
                  "Invalid procedure call or argument: the label code must not be blank");
  }
  return trimmed;
}

}  // namespace

std::string LabelText(const std::string& label, int32_t locale) {
  // An empty code returns at once, before any connection is opened.
  if (label.empty()) return std::string();
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr row =
      connection->Open("SELECT TEXT FROM I18NTEXT WHERE LOCALEID=" + db::SqlLong(locale) +
                           " AND LABEL=" + db::SqlString(label),
                       db::CursorType::ForwardOnly, db::LockType::ReadOnly, 1);
  // Preset to the code, so a missing row needs no extra branch.
  std::string text = label;  // an untranslated label shows its code
  if (!row->IsEOF()) {
    const Variant value = row->Field("TEXT");
    // A row whose TEXT is NULL raises an error instead of falling back to the code, unlike a
    // missing row.
    if (value.IsNull()) {
      throw Failure(err::kInvalidUseOfNull, std::string(),
                    "Invalid use of Null: the text of label " + label + " in locale " +
                        std::to_string(locale) + " is NULL");
    }
    text = value.ToString();
  }
  CloseRecordset(row);
  CloseConnection(connection);
  return text;
}

void I18NText::SetText(int32_t locale_id, const std::string& label, const std::string& text) {
  const std::string code = CheckedLabel(label);
  db::ConnectionPtr connection = GetTalvoConnection();
  // Delete then insert replaces any existing text for the trimmed code; a locale with no text yet
  // just gets the new row.
  connection->Execute("DELETE FROM I18NTEXT WHERE " + KeyCondition(locale_id, code));
  connection->Execute("INSERT INTO I18NTEXT (LOCALEID, LABEL, TEXT) VALUES (" +
                      db::SqlLong(locale_id) + ", " + db::SqlString(code) + ", " +
                      db::SqlString(text) + ")");
  CloseConnection(connection);
}

void I18NText::RemoveText(int32_t locale_id, const std::string& label) {
  db::ConnectionPtr connection = GetTalvoConnection();
  // The label is used as given, without CheckedLabel, so a blank code is not rejected here.
  connection->Execute("DELETE FROM I18NTEXT WHERE " + KeyCondition(locale_id, label));
  CloseConnection(connection);
}

// The table is built once, on the first call, and shared by every instance; each entry requires
// all of its named arguments.
const MethodTable& I18NText::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<I18NText>("SetText", 3, {"localeId", "label", "text"}, [](I18NText& self, Arguments& a) {
      self.SetText(a[0].ToLong(), a[1].ToString(), a[2].ToString());
      return Variant();
    });
    t.Add<I18NText>("RemoveText", 2, {"localeId", "label"}, [](I18NText& self, Arguments& a) {
      self.RemoveText(a[0].ToLong(), a[1].ToString());
      return Variant();
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
