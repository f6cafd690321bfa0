/*
 * Answers user-directory questions. GetBusinessPartnerUsers reads PARTNERUSER directly through a
 * connection from GetTalvoConnection. The user's code and locale come from master_data, except
 * that a blank user identifier is answered without any lookup. The method table maps the three
 * callable names to these methods.
 */
#include "foundation/framework/common_user.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/framework/master_data_store.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::framework {

Variant CommonUser::GetBusinessPartnerUsers(int32_t partner_id) {
  // The recordset and then the connection are closed explicitly, once all rows have been read into
  // `users`.
  db::ConnectionPtr connection = GetTalvoConnection();
  // The partner identifier enters the SQL text through db::SqlLong; ORDER BY USERID gives the
  // identifier order the header promises.
  db::RecordsetPtr rows = connection->Open(
      "SELECT USERID FROM PARTNERUSER WHERE BUSINESSPARTNERID = " + db::SqlLong(partner_id) +
      " ORDER BY USERID");
  VariantList users;
  for (; !rows->IsEOF(); rows->MoveNext()) users.push_back(rows->Field(0));
  CloseRecordset(rows);
  CloseConnection(connection);
  // A partner with no users gives Empty, not an empty array, so callers test for Empty rather than
  // for a zero length.
  if (users.empty()) return Variant();
  return Variant(SafeArray::FromList(std::move(users)));
}

// A blank user (a contract without a buyer) is nobody: no code, the
// default locale.
std::string CommonUser::GetUserCode(const std::string& user_id) {
  if (IsBlankText(user_id)) return std::string();
  return master_data::UserCode(user_id);
}

int16_t CommonUser::GetUserLocale(const std::string& user_id) {
  if (IsBlankText(user_id)) return kDefaultUserLocale;
  // A stored user with no stored locale gets kDefaultUserLocale (1033); the stored value is
  // narrowed to int16_t.
  return static_cast<int16_t>(master_data::UserLocale(user_id).value_or(kDefaultUserLocale));
}

const MethodTable& CommonUser::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    // GetBusinessPartnerUsers already returns a Variant (an array or Empty), so its entry does not
    // wrap the result.
    t.Add<CommonUser>(
        "GetBusinessPartnerUsers", 1, {"businessPartnerId"},
        [](CommonUser& self, Arguments& a) { return self.GetBusinessPartnerUsers(a[0].ToLong()); });
    t.Add<CommonUser>("GetUserCode", 1, {"userId"}, [](CommonUser& self, Arguments& a) {
      return Variant(self.GetUserCode(a[0].ToString()));
    });
    t.Add<CommonUser>("GetUserLocale", 1, {"userId"}, [](CommonUser& self, Arguments& a) {
      return Variant(self.GetUserLocale(a[0].ToString()));
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
