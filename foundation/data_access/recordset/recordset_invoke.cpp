// The record set's by-name interface, for components that receive a record
// set as a Variant: the members of the classic record set the system uses.
#include "foundation/data_access/database_error.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/value_kind.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

// Arguments past the end read as Missing, so trailing arguments may be left out.
Variant Arg(const VariantList& args, size_t i) {
  return i < args.size() ? args[i] : Variant::Missing();
}

// A field named by text or by position.
Variant ReadField(const Recordset& set, const Variant& key) {
  if (key.IsString()) return set.Field(key.ToString());
  // A key that is not text is a visible field's position.
  return set.Field(key.ToLong());
}

void WriteField(Recordset& set, const Variant& key, const Variant& value) {
  // A position is turned into its field name, because SetField takes only a name.
  set.SetField(key.IsString() ? key.ToString() : set.FieldName(key.ToLong()), value);
}

}  // namespace

Variant Recordset::Invoke(std::string_view name, VariantList& args) {
  // Upper-casing matches member names without regard to case. An empty name is the default member.
  const std::string method = UpperCase(name);
  if (method == "FIELDS" || method == "COLLECT" || method == "ITEM" || method == "VALUE" ||
      method.empty()) {
    if (args.empty()) rs::Raise(rs::kBadArguments);
    // Two arguments write args[1] to field args[0]; one argument reads that field.
    if (args.size() >= 2) {
      WriteField(*this, args[0], args[1]);
      return Variant();
    }
    return ReadField(*this, args[0]);
  }
  if (method == "EOF") return Variant(IsEOF());
  if (method == "BOF") return Variant(IsBOF());
  if (method == "RECORDCOUNT") return Variant(RecordCount());
  if (method == "FIELDCOUNT" || method == "COUNT") return Variant(FieldCount());
  if (method == "FIELDNAME") return Variant(FieldName(Arg(args, 0).ToLong()));
  if (method == "STATE") return Variant(int32_t{IsOpen() ? 1 : 0});
  if (method == "LOCKTYPE") return Variant(static_cast<int32_t>(lock_type()));
  if (method == "EDITPENDING") return Variant(EditPending());
  if (method == "GETROWS") return Variant(GetRows());
  if (method == "FILTER") {
    // Without an argument this only reads the filter, and a blank argument clears it.
    if (!Arg(args, 0).IsMissing()) SetFilter(Arg(args, 0).IsBlank() ? "" : Arg(args, 0).ToString());
    return Variant(filter());
  }
  if (method == "ACTIVECONNECTION" || method == "ATTACH") {
    const Variant connection = Arg(args, 0);
    // A non-null object attaches the set. Any other value that is present detaches it, and a
    // missing argument changes nothing.
    if (connection.IsObject() && connection.AsObject()) {
      Attach(connection.As<Connection>());
    } else if (!connection.IsMissing()) {
      Detach();
    }
    return Variant();
  }
  if (method == "UPDATE") {
    if (args.size() >= 2) WriteField(*this, args[0], args[1]);
    Update();
    return Variant();
  }
  using Action = void (Recordset::*)();
  // These members take no arguments and return an empty Variant.
  static const std::pair<const char*, Action> kActions[] = {
      {"MOVENEXT", &Recordset::MoveNext},
      {"MOVEPREVIOUS", &Recordset::MovePrevious},
      {"MOVEFIRST", &Recordset::MoveFirst},
      {"MOVELAST", &Recordset::MoveLast},
      {"CLOSE", &Recordset::Close},
      {"ADDNEW", &Recordset::AddNew},
      {"UPDATEBATCH", &Recordset::UpdateBatch},
      {"CANCELUPDATE", &Recordset::CancelUpdate},
      {"CANCELBATCH", &Recordset::CancelBatch},
      {"DETACH", &Recordset::Detach},
  };
  for (const auto& [action_name, action] : kActions) {
    if (method == action_name) {
      (this->*action)();
      return Variant();
    }
  }
  // Names not matched here go to the base object's handling.
  return Object::Invoke(name, args);
}

}  // namespace talvo::db
