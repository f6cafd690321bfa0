// Version 4: indexes for the effective price lookup.
//
// The lookup asks for the active lines of one product, or of one commodity
// that carry no product, in one unit.  The existing line indexes begin with
// LINESTATUS, which nearly every line shares; these begin with the product
// and the commodity code, and the commodity index holds PRODID so that
// "PRODID IS NULL" is answered from the index instead of from every
// commodity line of the table.
//
// SQLite without statistics takes "LINESTATUS = 25" for a selective
// condition and walks every active line through IX_CONTRACTLINE_PRODUCT.
// The fixed statistics below describe the status indexes as a contract
// database has them (a handful of statuses, a few lines per product, some
// dozens per commodity), so the planner takes the indexes below; the first
// ANALYZE of the table replaces them with the database's own figures.
// PostgreSQL keeps its statistics itself.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {
namespace {

std::string FixedStatistics(const char* index, const char* figures) {
  return std::string("INSERT INTO sqlite_stat1 (tbl, idx, stat) SELECT 'CONTRACTLINE', '") + index +
         "', '" + figures +
         "' WHERE NOT EXISTS (SELECT 1 FROM sqlite_stat1 WHERE tbl = 'CONTRACTLINE' AND idx = '" +
         index + "')";
}

}  // namespace

Migration PriceIndexesMigration() {
  Migration migration;
  migration.version = 4;
  migration.description = "effective price indexes";
  migration.indexes = {
      {"IX_CONTRACTLINE_PRICE_PRODUCT", "CONTRACTLINE", {"PRODID", "LINESTATUS", "UNIT"}},
      {"IX_CONTRACTLINE_PRICE_COMMODITY",
       "CONTRACTLINE",
       {"COMMCODE", "PRODID", "LINESTATUS", "UNIT"}},
  };
  migration.sqlite_statements = {
      // Creates sqlite_stat1 when the database has never been analysed.
      "ANALYZE sqlite_schema",
      FixedStatistics("IX_CONTRACTLINE_PRODUCT", "100000 20000 5"),
      FixedStatistics("IX_CONTRACTLINE_COMMODITY", "100000 20000 50"),
      // Loads them into this connection; the others load them with the
      // changed schema.
      "ANALYZE sqlite_schema",
  };
  return migration;
}

}  // namespace talvo::schema
