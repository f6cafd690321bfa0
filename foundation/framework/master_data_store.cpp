/*
 * Reads and writes the master-data tables on the shared contract connection. Writers validate
 * their keys, check where needed that the owning partner exists, and then go through Replace,
 * which deletes the row with the same key and inserts the new one; OptionalText and OptionalLong
 * turn optional columns into NULL. Readers fetch one column with FirstValue, and StoredValue turns
 * a missing row into a failure. Exists maps an Entity through KeyOf to its table and key column
 * for the generic existence check.
 */
#include "foundation/framework/master_data_store.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"

namespace talvo::framework::master_data {
namespace {

constexpr const char* kSource = "Talvo.MasterData";

// The table and key column of one Entity; numeric says whether the key is an integer or a text.
struct KeyColumn {
  const char* table;
  const char* column;
  bool numeric;
};

KeyColumn KeyOf(Entity entity) {
  switch (entity) {
    case Entity::Product:
      return {"PRODUCT", "PRODUCTID", true};
    case Entity::Office:
      return {"OFFICE", "OFFICEDESCRIPTION", false};
    case Entity::BusinessPartner:
      return {"BUSINESSPARTNER", "BUSINESSPARTNERID", true};
    case Entity::Address:
      return {"PARTNERADDRESS", "ADDRESSID", true};
    case Entity::User:
      return {"PARTNERUSER", "USERID", false};
  }
  // Reached only by an Entity value outside the listed enumerators.
  return {"", "", false};
}

// Trims plain spaces only: for "  ab  " the first non-space is at 2 and the last at 3, giving the
// two characters "ab"; an all-space or empty text gives the empty text.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A key text that may be stored: not blank.
std::string RequiredText(const std::string& text, const char* what) {
  std::string trimmed = Trimmed(text);
  if (trimmed.empty()) {
    throw Failure(err::kInvalidProcedureCall, kSource, std::string(what) + " must not be blank");
  }
  return trimmed;
}

// An optional text column: NULL when blank.
std::string OptionalText(const Variant& value) {
  // Both a blank and a missing argument store NULL; any other value is stored as the quoted text
  // of its value.
  return value.IsBlank() || value.IsMissing() ? "NULL" : db::SqlText(value.ToString());
}

// Same rule for integer columns; a present value is converted with ToLong.
std::string OptionalLong(const Variant& value) {
  return value.IsBlank() || value.IsMissing() ? "NULL" : db::SqlLong(value.ToLong());
}

// Replaces the row of `table` whose key is `where` by `insert`, in one
// connection (the caller's transaction when there is one).
void Replace(const std::string& table, const std::string& where, const std::string& columns,
             const std::string& values) {
  db::ConnectionPtr connection = GetTalvoConnection();
  // Deleting first means a replacement and a first add take the same path, and the insert never
  // meets an existing row with the same key.
  connection->Execute("DELETE FROM " + table + " WHERE " + where);
  connection->Execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")");
  CloseConnection(connection);
}

// The first column of the first row of `sql`; nothing when there is no row.
std::optional<Variant> FirstValue(const std::string& sql) {
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr rows = connection->Open(sql);
  std::optional<Variant> value;
  // Column 0 is read by position, so each caller puts the wanted value first in its SELECT.
  if (!rows->IsEOF()) value = rows->Field(int32_t{0});
  CloseRecordset(rows);
  CloseConnection(connection);
  return value;
}

// A stored record's column, failing with `missing` when the record is not
// stored.
Variant StoredValue(const std::string& sql, const std::string& missing) {
  std::optional<Variant> value = FirstValue(sql);
  if (!value) throw Failure(err::kInvalidProcedureCall, kSource, missing);
  return *value;
}

std::string TextOf(const Variant& value) {
  return value.IsNull() ? std::string() : value.ToString();
}

// Used by the address and partner-user writers and by PartnerAddressId, so each of them fails
// before writing or reading addresses when the partner row is absent.
void RequirePartner(int32_t partner_id) {
  if (!Exists(Entity::BusinessPartner, Variant(partner_id))) {
    throw Failure(err::kInvalidProcedureCall, kSource,
                  "Business partner " + std::to_string(partner_id) + " is not stored");
  }
}

}  // namespace

bool Exists(Entity entity, const Variant& key) {
  const KeyColumn target = KeyOf(entity);
  // The key is converted here, so that a text like "12" finds partner 12 and
  // no caller text reaches the SQL other than as a quoted literal.
  const Variant value = target.numeric ? Variant(key.ToLong()) : Variant(key.ToString());
  // The column, the value and a per-column flag, true for text keys, go to CheckIfExistsInTable as
  // one-element lists.
  return CheckIfExistsInTable(target.table, SafeArray::FromList({Variant(target.column)}),
                              SafeArray::FromList({value}),
                              SafeArray::FromList({Variant(!target.numeric)}));
}

std::optional<std::string> Parameter(const std::string& name) {
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr rows = connection->Open(
      "SELECT PARAMETERVALUE FROM NORDEPARAMETER WHERE PARAMETERNAME = " + db::SqlString(name));
  std::optional<std::string> value;
  if (!rows->IsEOF()) {
    const Variant stored = rows->Field(0);
    // A stored NULL value reads as the empty text, which differs from the nothing returned for a
    // name that is not stored.
    value = stored.IsNull() ? std::string() : stored.ToString();
  }
  CloseRecordset(rows);
  CloseConnection(connection);
  return value;
}

void PutProduct(int32_t product_id, const Variant& code, const Variant& description) {
  Replace("PRODUCT", "PRODUCTID = " + db::SqlLong(product_id),
          "PRODUCTID, PRODUCTCODE, PRODUCTDESC",
          db::SqlLong(product_id) + "," + OptionalText(code) + "," + OptionalText(description));
}

void PutOffice(const std::string& office_description) {
  // The description is both the key and the only column, so replacing it rewrites the same row.
  const std::string office = db::SqlText(RequiredText(office_description, "An office description"));
  Replace("OFFICE", "OFFICEDESCRIPTION = " + office, "OFFICEDESCRIPTION", office);
}

void PutBusinessPartner(int32_t partner_id, const Variant& code) {
  Replace("BUSINESSPARTNER", "BUSINESSPARTNERID = " + db::SqlLong(partner_id),
          "BUSINESSPARTNERID, PARTNERCODE", db::SqlLong(partner_id) + "," + OptionalText(code));
}

void PutAddress(int32_t address_id, int32_t partner_id, const Variant& code) {
  RequirePartner(partner_id);
  Replace("PARTNERADDRESS", "ADDRESSID = " + db::SqlLong(address_id),
          "ADDRESSID, BUSINESSPARTNERID, ADDRESSCODE",
          db::SqlLong(address_id) + "," + db::SqlLong(partner_id) + "," + OptionalText(code));
}

void PutPartnerUser(int32_t partner_id, const std::string& user_id, const Variant& user_code,
                    const Variant& locale_id) {
  RequirePartner(partner_id);
  // Checked after the partner, so a missing partner is reported before a blank user id.
  const std::string user = db::SqlText(RequiredText(user_id, "A user identifier"));
  Replace("PARTNERUSER", "USERID = " + user, "USERID, BUSINESSPARTNERID, USERCODE, LOCALEID",
          user + "," + db::SqlLong(partner_id) + "," + OptionalText(user_code) + "," +
              OptionalLong(locale_id));
}

void PutParameter(const std::string& name, const Variant& value) {
  const std::string key = db::SqlText(RequiredText(name, "A parameter name"));
  // Unlike OptionalText, this tests IsNull and IsMissing, so only those values store NULL; any
  // other value is stored as its text.
  Replace(
      "NORDEPARAMETER", "PARAMETERNAME = " + key, "PARAMETERNAME, PARAMETERVALUE",
      key + "," + (value.IsNull() || value.IsMissing() ? "NULL" : db::SqlText(value.ToString())));
}

void PutUser(const std::string& user_id, const Variant& user_code, const Variant& locale_id) {
  const std::string user = db::SqlText(RequiredText(user_id, "A user identifier"));
  // Writes NULL into BUSINESSPARTNERID for a user of no partner, under the same USERID key that
  // PutPartnerUser uses.
  Replace("PARTNERUSER", "USERID = " + user, "USERID, BUSINESSPARTNERID, USERCODE, LOCALEID",
          user + ",NULL," + OptionalText(user_code) + "," + OptionalLong(locale_id));
}

std::string PartnerCode(int32_t partner_id) {
  return TextOf(StoredValue("SELECT PARTNERCODE FROM BUSINESSPARTNER WHERE BUSINESSPARTNERID = " +
                                db::SqlLong(partner_id),
                            "Business partner " + std::to_string(partner_id) + " is not stored"));
}

int32_t PartnerAddressId(int32_t partner_id) {
  RequirePartner(partner_id);
  // MIN yields one row even when the partner has no address, and its value is then NULL, which the
  // next line turns into 0.
  std::optional<Variant> first =
      FirstValue("SELECT MIN(ADDRESSID) FROM PARTNERADDRESS WHERE BUSINESSPARTNERID = " +
                 db::SqlLong(partner_id));
  return !first || first->IsNull() ? 0 : first->ToLong();
}

std::string AddressCode(int32_t address_id) {
  return TextOf(StoredValue(
      "SELECT ADDRESSCODE FROM PARTNERADDRESS WHERE ADDRESSID = " + db::SqlLong(address_id),
      "Address " + std::to_string(address_id) + " is not stored"));
}

std::string UserCode(const std::string& user_id) {
  return TextOf(
      StoredValue("SELECT USERCODE FROM PARTNERUSER WHERE USERID = " + db::SqlString(user_id),
                  "User '" + user_id + "' is not stored"));
}

std::optional<int32_t> UserLocale(const std::string& user_id) {
  // Fails like UserCode when the user is not stored; a stored user with a NULL locale gives
  // nothing.
  const Variant locale =
      StoredValue("SELECT LOCALEID FROM PARTNERUSER WHERE USERID = " + db::SqlString(user_id),
                  "User '" + user_id + "' is not stored");
  if (locale.IsNull()) return std::nullopt;
  return locale.ToLong();
}

}  // namespace talvo::framework::master_data
