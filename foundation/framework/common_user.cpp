#include "foundation/framework/common_user.h"

#include "foundation/framework/master_data_store.h"
#include "foundation/values/text.h"

namespace talvo::framework {

// A blank user (a contract without a buyer) is nobody: no code, the
// default locale.
std::string CommonUser::GetUserCode(const std::string& user_id) {
  if (IsBlankText(user_id)) return std::string();
  return master_data::UserCode(user_id);
}

int16_t CommonUser::GetUserLocale(const std::string& user_id) {
  if (IsBlankText(user_id)) return kDefaultUserLocale;
  return static_cast<int16_t>(master_data::UserLocale(user_id).value_or(kDefaultUserLocale));
}

const MethodTable& CommonUser::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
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
