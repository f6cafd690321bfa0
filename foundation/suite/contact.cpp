/*
 * Reads and stores contact persons in CONTACT, one row per business partner and supplier user.
 * GetContactDetails always returns a four-slot array prefilled with empty texts and overwrites
 * only the slots the stored row has values for. SetContact stores the row through ReplaceRecord,
 * keyed by partner and user.
 */
#include "foundation/suite/contact.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/suite/suite_records.h"

namespace talvo::suite {
namespace {

constexpr const char* kSource = "NordeGeneral.Contact";
// Matches the four columns selected, in the order of the array's slots.
constexpr int32_t kFields = 4;

}  // namespace

SafeArray Contact::GetContactDetails(const Variant& partner_id, const Variant& supplier_user_id) {
  SafeArray details(0, kFields - 1);
  // Prefilled so that a missing row, a NULL column or a blank identifier still yields "" in every
  // slot.
  for (int32_t i = 0; i < kFields; ++i) details.At(i) = Variant("");
  // A blank partner or user returns the empty texts without querying.
  if (partner_id.IsBlank() || supplier_user_id.IsBlank()) return details;
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr row = connection->Open(
      "SELECT CONTACTCODE, CONTACTNAME, MAIL, PHONE FROM CONTACT WHERE BUSINESSPARTNERID = " +
      db::SqlLong(partner_id.ToLong()) +
      " AND USERID = " + db::SqlString(supplier_user_id.ToString()));
  // Only the current row is read; with no row the loop does nothing. E.g. a stored MAIL of NULL
  // leaves slot 2 as "".
  for (int32_t i = 0; i < kFields && !row->IsEOF(); ++i) {
    const Variant value = row->Field(i);
    if (!value.IsNull()) details.At(i) = value;
  }
  CloseRecordset(row);
  CloseConnection(connection);
  return details;
}

void Contact::SetContact(int32_t partner_id, const std::string& supplier_user_id,
                         const Variant& code, const Variant& name, const Variant& mail,
                         const Variant& phone) {
  // The supplier user must pass RequiredCode before the write; code, name, mail and phone are
  // stored as passed.
  const std::string user = RequiredCode(supplier_user_id, kSource, "A supplier user identifier");
  ReplaceRecord(
      "CONTACT", *Columns({{"BUSINESSPARTNERID", Variant(partner_id)}, {"USERID", Variant(user)}}),
      *Columns({{"CONTACTCODE", code}, {"CONTACTNAME", name}, {"MAIL", mail}, {"PHONE", phone}}));
}

const MethodTable& Contact::Methods() const {
  // Built once, on the first call.
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Contact>(
        "GetContactDetails", 2, {"partnerId", "supplierUserId"},
        [](Contact& self, Arguments& a) { return Variant(self.GetContactDetails(a[0], a[1])); });
    t.Add<Contact>("SetContact", 3,
                   {"partnerId", "supplierUserId", "code", "name", "mail", "phone"},
                   [](Contact& self, Arguments& a) {
                     self.SetContact(a[0].ToLong(), a[1].ToString(), a[2], a[3], a[4], a[5]);
                     return Variant();
                   });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
