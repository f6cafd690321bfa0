/*
 * Reads one site parameter through the Merex.Configuration component, trying the Norde
 * application's NORDEPARAMETERS section and then the Pellam application's GLOBAL section, and
 * offers the read by name as GetParameter.
 */
#include "utility/parameter/parameter.h"

#include "foundation/components/component_host.h"

namespace talvo::utility {

std::string SiteParameter::GetParameter(const std::string& name) {
  return Guard(
      "TalvoUtility.Parameter.GetParameter", Votes::No, "Retrieving " + name + " failed", [&] {
        ObjectPtr configuration = GetComponent("Merex.Configuration");
        // Only the first installed application is read: when Norde is installed its answer is
        // returned even if it is empty, and Pellam is never consulted.
        for (auto [application, section] :
             {std::pair{"Norde", "NORDEPARAMETERS"}, std::pair{"Pellam", "GLOBAL"}}) {
          if (!CallByName(configuration, "HasApplication", {Variant(application)}).ToBool()) {
            continue;
          }
          CallByName(configuration, "SetApplication", {Variant(application), Variant(int32_t{0})});
          return CallByName(configuration, "GetValue", {Variant(section), Variant(name)})
              .ToString();
        }
        return std::string();
      });
}

const MethodTable& SiteParameter::Methods() const {
  // The table is built once, on the first call, and shared by every instance.
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<SiteParameter>("GetParameter", 1, {"i_sParamName"},
                         [](SiteParameter& self, Arguments& a) {
                           return Variant(self.GetParameter(a[0].ToString()));
                         });
    return t;
  }();
  return table;
}

}  // namespace talvo::utility
