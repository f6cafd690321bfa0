#include "foundation/framework/common_user.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/values/safe_array.h"

namespace talvo::framework {

Variant CommonUser::GetBusinessPartnerUsers(int32_t partner_id) {
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr rows = connection->Open(
      "SELECT USERID FROM PARTNERUSER WHERE BUSINESSPARTNERID = " + db::SqlLong(partner_id) +
      " ORDER BY USERID");
  VariantList users;
  for (; !rows->IsEOF(); rows->MoveNext()) users.push_back(rows->Field(0));
  CloseRecordset(rows);
  CloseConnection(connection);
  if (users.empty()) return Variant();
  return Variant(SafeArray::FromList(std::move(users)));
}

const MethodTable& CommonUser::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<CommonUser>(
        "GetBusinessPartnerUsers", 1, {"businessPartnerId"},
        [](CommonUser& self, Arguments& a) { return self.GetBusinessPartnerUsers(a[0].ToLong()); });
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
