// Version 16: the price indexes carry the terms a candidate line is judged by.
//
// A lookup finds its candidates through the product or the commodity index,
// then keeps those of the asked partner, valid on the asked date, for every
// office or the asked one.  With the indexes of version 4 each candidate
// cost a read of its line row (for the dates and the office) before its
// header was read for the partner, and most candidates of a product or a
// commodity belong to other partners.  With the header, the dates and the
// office in the index, a candidate is judged from the index and its header
// alone, and only the lines that qualify are read.  The new indexes begin
// with the old ones' columns, which therefore go.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration PriceTermsIndexesMigration() {
  Migration migration;
  migration.version = 16;
  migration.description = "price indexes with the terms of a candidate line";
  migration.RunOnBothEngines({
      "DROP INDEX IF EXISTS IX_CONTRACTLINE_PRICE_PRODUCT",
      "DROP INDEX IF EXISTS IX_CONTRACTLINE_PRICE_COMMODITY",
  });
  migration.indexes = {
      {"IX_CONTRACTLINE_PRICE_PRODUCT",
       "CONTRACTLINE",
       {"PRODID", "LINESTATUS", "UNIT", "CONTRACTHEADERID", "EFFECTIVEDATE", "EXPIRYDATE",
        "ADMINOFFICE"}},
      {"IX_CONTRACTLINE_PRICE_COMMODITY",
       "CONTRACTLINE",
       {"COMMCODE", "PRODID", "LINESTATUS", "UNIT", "CONTRACTHEADERID", "EFFECTIVEDATE",
        "EXPIRYDATE", "ADMINOFFICE"}},
  };
  return migration;
}

}  // namespace talvo::schema
