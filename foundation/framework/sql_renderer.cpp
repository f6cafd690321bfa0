/*
 * Exposes the five SQL literal functions by name. Each method takes one argument, converts it to
 * text, long, double or date, and returns what the db:: function renders.
 */
#include "foundation/framework/sql_renderer.h"

#include "foundation/data_access/sql_literals.h"

namespace talvo::framework {

// The renderer holds no state, so every lambda ignores its object and the table is built once for
// all instances.
const MethodTable& SqlRenderer::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<SqlRenderer>("SqlText", 1, {"value"}, [](SqlRenderer&, Arguments& a) {
      return Variant(db::SqlText(a[0].ToString()));
    });
    t.Add<SqlRenderer>("SqlString", 1, {"value"}, [](SqlRenderer&, Arguments& a) {
      return Variant(db::SqlString(a[0].ToString()));
    });
    t.Add<SqlRenderer>("SqlLong", 1, {"value"}, [](SqlRenderer&, Arguments& a) {
      return Variant(db::SqlLong(a[0].ToLong()));
    });
    t.Add<SqlRenderer>("SqlDouble", 1, {"value"}, [](SqlRenderer&, Arguments& a) {
      return Variant(db::SqlDouble(a[0].ToDouble()));
    });
    t.Add<SqlRenderer>("SqlDate", 1, {"value"}, [](SqlRenderer&, Arguments& a) {
      return Variant(db::SqlDate(a[0].ToDate()));
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
