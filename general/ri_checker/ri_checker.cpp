#include "general/ri_checker/ri_checker.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"
#include "general/ri_checker/ri_entities.h"

namespace talvo::general {
namespace {

// The value paired with the entity's key name (first match, any case);
// the empty text when the keys do not name it.
Variant KeyValue(const RIEntity& entity, const Variant& keys, const Variant& values) {
  const SafeArray& names = keys.AsArray();
  for (int32_t i : names.Indexes()) {
    if (EqualsNoCase(names.At(i).ToString(), entity.key)) return values.AsArray().At(i);
  }
  return Variant("");
}

// The origin as passed, for the failure layout.
std::string OriginText(const Variant& origin) {
  try {
    return origin.ToString();
  } catch (...) {
    return origin.TypeName();
  }
}

}  // namespace

bool RIChecker::Exists(const Variant& origin, const Variant& keys, const Variant& values) {
  return Guard("TalvoGeneral.RIChecker.IReferentialIntegrity_Exists", Votes::No, OriginText(origin),
               [&] {
                 const RIEntity* entity = FindRIEntity(UpperCase(origin.ToString()));
                 if (!entity) return false;  // nothing of ours refers to it
                 const std::string key = RenderKey(*entity, KeyValue(*entity, keys, values));
                 db::ConnectionPtr connection = GetTalvoConnection();
                 bool referred = false;
                 for (const ReferringColumns& reference : entity->references) {
                   db::RecordsetPtr found = connection->Open(ReferenceStatement(reference, key));
                   referred = !found->IsEOF();
                   CloseRecordset(found);
                   if (referred) break;
                 }
                 CloseConnection(connection);
                 return referred;
               });
}

bool RIChecker::BeforeDelete(const Variant&, const Variant&, const Variant&) {
  // The contract module never vetoes a delete; Exists is its answer.
  return Guard("TalvoGeneral.RIChecker.IReferentialIntegrity_BeforeDelete", [] { return true; });
}

const MethodTable& RIChecker::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<RIChecker>(
        "BeforeDelete", 0, {ByRef("origin"), ByRef("keys"), ByRef("values")},
        [](RIChecker& self, Arguments& a) { return Variant(self.BeforeDelete(a[0], a[1], a[2])); });
    t.Add<RIChecker>(
        "Exists", 3, {ByRef("origin"), ByRef("keys"), ByRef("values")},
        [](RIChecker& self, Arguments& a) { return Variant(self.Exists(a[0], a[1], a[2])); });
    return t;
  }();
  return table;
}

}  // namespace talvo::general
