/*
 * Value helpers for the line code: comparing values with NULL and numbers in mind, reading flags
 * and numbers with NULL as false or 0, and checking a connection argument.
 */
#include "contract_mts/line/line_values.h"

#include <cctype>

#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo::contract_mts {

bool Differs(const Variant& a, const Variant& b) {
  // NULL equals only NULL; numbers compare by value, so 5 and 5.0 agree; other values compare as
  // text.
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
  // Any argument that does not hold a connection object fails here.
  if (!connection) Raise(err::kObjectRequired, "Object required: a connection");
  return connection;
}

Variant ConnectionVariant(const db::ConnectionPtr& connection) {
  return connection ? Variant(connection) : Variant();
}

}  // namespace talvo::contract_mts
