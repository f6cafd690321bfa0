// Version 3: the suite's master data as the substitutes of the framework and
// the sibling products keep it in the contract database: catalogue
// products, offices, business partners with their addresses and users, and
// the named parameters of the tendering product.  A site loads them through
// the Talvo.MasterData component; the referential checker and the parameter
// component read them.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {
namespace {

ColumnDef Required(std::string name, ColumnType type) {
  return {std::move(name), type, true, std::nullopt};
}
ColumnDef Optional(std::string name, ColumnType type) {
  return {std::move(name), type, false, std::nullopt};
}

}  // namespace

Migration MasterDataTablesMigration() {
  Migration migration;
  migration.version = 3;
  migration.description = "suite master data";
  migration.tables = {
      TableDef{
          "PRODUCT",
          {Required("PRODUCTID", ColumnType::Integer), Optional("PRODUCTCODE", ColumnType::Text),
           Optional("PRODUCTDESC", ColumnType::Text)},
          {"PRODUCTID"},
          true,
          ""},
      TableDef{"OFFICE",
               {Required("OFFICEDESCRIPTION", ColumnType::Text)},
               {"OFFICEDESCRIPTION"},
               true,
               ""},
      TableDef{"BUSINESSPARTNER",
               {Required("BUSINESSPARTNERID", ColumnType::Integer),
                Optional("PARTNERCODE", ColumnType::Text)},
               {"BUSINESSPARTNERID"},
               true,
               ""},
      TableDef{"PARTNERADDRESS",
               {Required("ADDRESSID", ColumnType::Integer),
                Required("BUSINESSPARTNERID", ColumnType::Integer),
                Optional("ADDRESSCODE", ColumnType::Text)},
               {"ADDRESSID"},
               true,
               ""},
      // A user belongs to at most one partner (suppliers' users); buyers
      // are users without a partner.
      TableDef{
          "PARTNERUSER",
          {Required("USERID", ColumnType::Text), Optional("BUSINESSPARTNERID", ColumnType::Integer),
           Optional("USERCODE", ColumnType::Text), Optional("LOCALEID", ColumnType::Integer)},
          {"USERID"},
          true,
          ""},
      TableDef{"NORDEPARAMETER",
               {Required("PARAMETERNAME", ColumnType::Text),
                Optional("PARAMETERVALUE", ColumnType::Text)},
               {"PARAMETERNAME"},
               true,
               ""},
  };
  migration.indexes = {
      {"IX_PARTNERADDRESS_PARTNER", "PARTNERADDRESS", {"BUSINESSPARTNERID"}},
      {"IX_PARTNERUSER_PARTNER", "PARTNERUSER", {"BUSINESSPARTNERID"}},
  };
  return migration;
}

}  // namespace talvo::schema
