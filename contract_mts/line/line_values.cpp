#include "contract_mts/line/line_values.h"

#include <cctype>

#include "foundation/errors/failure.h"

namespace talvo::contract_mts {

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

Variant ColumnKey(const Dictionary& values, std::string_view column) {
  for (const auto& entry : values.entries()) {
    if (entry.key.IsString() && UpperName(entry.key.ToString()) == column) return entry.key;
  }
  return Variant(std::string(column));
}

bool HasColumn(const Dictionary& values, std::string_view column) {
  return values.Exists(ColumnKey(values, column));
}

bool Differs(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() != b.IsNull();
  if (a.IsNumeric() && b.IsNumeric()) return a.ToDouble() != b.ToDouble();
  return a.ToString() != b.ToString();
}

bool IsSet(const Variant& flag) {
  if (flag.IsNull() || flag.IsEmpty()) return false;
  return flag.ToBool();
}

double StoredNumber(const Variant& value) {
  return value.IsNull() ? 0.0 : value.ToDouble();
}

db::ConnectionPtr ConnectionArgument(const Variant& argument) {
  db::ConnectionPtr connection =
      argument.IsObject() ? argument.As<db::Connection>() : db::ConnectionPtr();
  if (!connection) Raise(err::kObjectRequired, "Object required: a connection");
  return connection;
}

Variant ConnectionVariant(const db::ConnectionPtr& connection) {
  return connection ? Variant(connection) : Variant();
}

}  // namespace talvo::contract_mts
