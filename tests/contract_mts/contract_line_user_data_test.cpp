// User-defined attribute values written for new lines: the line map decides
// which rows are written and under which line, the attribute-unit map gives
// their units.
#include "foundation/data_access/lib_data_access.h"
#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {
namespace {

class ContractUserDataTest : public ContractLineTest {
 protected:
  void Insert(const Variant& map, const Variant& table, const Variant& units) {
    db::ConnectionPtr connection = GetTalvoConnection();
    CallByName(lines_, "InsertContractUserData",
               {Variant(header_), map, table, units, Variant(connection)});
    EXPECT_TRUE(connection->IsOpen());  // the caller's connection stays open
    CloseConnection(connection);
  }
  std::string Where(int32_t line, const char* attribute) {
    return "CONTRACTHEADERID = " + std::to_string(header_) +
           " AND CONTRACTLINEID = " + std::to_string(line) + " AND ATTRIBUTECODE = '" + attribute +
           "'";
  }

  int32_t header_ = 0;
};

TEST_F(ContractUserDataTest, RowsFollowTheLineMap) {
  header_ = NewHeader();
  auto map = Dictionary::Create();
  map->Add(Variant(int32_t{11}), Variant(int32_t{1}));  // source line 11 became line 1
  map->Add(Variant(int32_t{12}), Variant(int32_t{0}));  // source line 12 was not written
  auto units = Dictionary::Create();
  units->Add(Variant("WEIGHT"), Array({Variant("KG"), Variant("ignored")}));
  // Fields: 0 unused, 1 source line, 2 attribute, 3 value, 4 text value.
  SafeArray table(0, 4, 0, 3);
  const VariantList rows[] = {
      {Variant(), Variant(int32_t{11}), Variant("WEIGHT"), Variant(2.5), Variant::Null()},
      {Variant(), Variant(int32_t{11}), Variant("COLOUR"), Variant::Null(), Variant("blue")},
      {Variant(), Variant(int32_t{12}), Variant("WEIGHT"), Variant(9.0), Variant::Null()},
      {Variant(), Variant(int32_t{13}), Variant("WEIGHT"), Variant(9.0), Variant::Null()},
  };
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t field = 0; field < 5; ++field) table.At(field, row) = rows[row][field];
  }
  Insert(Variant(map), Variant(table), Variant(units));

  EXPECT_EQ(CountRows("CONTRACTUSERDATA"), 2);
  EXPECT_DOUBLE_EQ(
      QueryValue("SELECT VALUE FROM CONTRACTUSERDATA WHERE " + Where(1, "WEIGHT")).ToDouble(), 2.5);
  EXPECT_EQ(
      QueryValue("SELECT UNITCODE FROM CONTRACTUSERDATA WHERE " + Where(1, "WEIGHT")).ToString(),
      "KG");
  EXPECT_EQ(
      QueryValue("SELECT TEXTVALUE FROM CONTRACTUSERDATA WHERE " + Where(1, "COLOUR")).ToString(),
      "blue");
  // An attribute without an entry in the unit map has no unit.
  EXPECT_TRUE(
      QueryValue("SELECT UNITCODE FROM CONTRACTUSERDATA WHERE " + Where(1, "COLOUR")).IsNull());
}

TEST_F(ContractUserDataTest, NoTableWritesNothing) {
  header_ = NewHeader();
  Insert(Variant(Dictionary::Create()), Variant(), Variant(Dictionary::Create()));
  Insert(Variant(Dictionary::Create()), Variant(SafeArray()), Variant(Dictionary::Create()));
  EXPECT_EQ(CountRows("CONTRACTUSERDATA"), 0);
  EXPECT_EQ(NumberOf([&] {
              CallByName(lines_, "InsertContractUserData",
                         {Variant(header_), Variant(Dictionary::Create()), Variant(), Variant(),
                          Variant("no connection")});
            }),
            err::kObjectRequired);
}

}  // namespace
}  // namespace talvo::testing
