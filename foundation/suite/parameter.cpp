/*
 * Exposes one method, GetParameter, which reads a named parameter from the master data and returns
 * it as text.
 */
#include "foundation/suite/parameter.h"

#include "foundation/framework/master_data_store.h"

namespace talvo::suite {

std::string NordeParameter::GetParameter(const std::string& name) {
  // A parameter that is not stored comes back as the empty text, so callers cannot tell it apart
  // from one stored empty.
  return framework::master_data::Parameter(name).value_or(std::string());
}

const MethodTable& NordeParameter::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<NordeParameter>("GetParameter", 1, {"name"}, [](NordeParameter& self, Arguments& a) {
      return Variant(self.GetParameter(a[0].ToString()));
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::suite
