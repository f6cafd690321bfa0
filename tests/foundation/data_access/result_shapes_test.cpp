// Empty queries that learn a table's columns are answered once per session
// and schema: the columns stay right across a schema change, and a row added
// to the kept shape is written as to a fresh one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/data_access/connection/result_shapes.h"
#include "foundation/data_access/lib_data_access.h"
#include "tests/support/test_database.h"

namespace talvo::testing {
namespace {

class ResultShapesTest : public DatabaseTest {
 protected:
  std::vector<std::string> Columns(const std::string& sql) {
    db::ConnectionPtr connection = Connect();
    db::RecordsetPtr rows = connection->Open(sql, db::CursorType::Static, db::LockType::Optimistic);
    std::vector<std::string> names;
    for (int32_t i = 0; i < rows->FieldCount(); ++i) names.push_back(rows->FieldName(i));
    EXPECT_TRUE(rows->IsEOF());
    return names;
  }
};

TEST(ResultShapes, KnowsTheQueriesThatOnlyAskForColumns) {
  struct Case {
    const char* sql;
    bool shape_only;
  } cases[] = {
      {"SELECT * FROM CONTRACTLINE WHERE 0=1", true},
      {"select A, B from T where 0 = 1", true},
      {"SELECT * FROM T WHERE X = 0 OR 0=1", false},
      {"SELECT * FROM T WHERE X IN (SELECT Y FROM U WHERE 0=1)", false},
      {"SELECT * FROM T WHERE 1=1", false},
      {"DELETE FROM T WHERE 0=1", false},
      {"SELECT * FROM T WHERE 0=1 FOR UPDATE", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(db::AsksForShapeOnly(db::sql::TokenList(c.sql)), c.shape_only) << c.sql;
}

TEST_F(ResultShapesTest, ColumnsFollowASchemaChangeAndRowsGoIn) {
  Execute("CREATE TABLE SHAPETEST (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
  const char* kShape = "SELECT * FROM SHAPETEST WHERE 0=1";
  // A statement that reads rows (none here) is kept prepared, and its
  // columns with it.
  const char* kRow = "SELECT * FROM SHAPETEST WHERE ID = 8";
  EXPECT_EQ(Columns(kShape), (std::vector<std::string>{"ID", "NAME"}));
  EXPECT_EQ(Columns(kShape), (std::vector<std::string>{"ID", "NAME"}));
  EXPECT_EQ(Columns(kRow), (std::vector<std::string>{"ID", "NAME"}));
  EXPECT_EQ(Columns(kRow), (std::vector<std::string>{"ID", "NAME"}));
  Execute("ALTER TABLE SHAPETEST ADD COLUMN CODE VARCHAR(5)");
  EXPECT_EQ(Columns(kShape), (std::vector<std::string>{"ID", "NAME", "CODE"}));
  EXPECT_EQ(Columns(kRow), (std::vector<std::string>{"ID", "NAME", "CODE"}));
  for (int32_t id : {1, 2}) {
    db::ConnectionPtr connection = Connect();
    db::RecordsetPtr row =
        connection->Open(kShape, db::CursorType::Static, db::LockType::Optimistic);
    row->AddNew();
    row->SetField("ID", Variant(id));
    row->SetField("CODE", Variant("C" + std::to_string(id)));
    row->Update();
  }
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM SHAPETEST WHERE CODE IN ('C1', 'C2')").ToLong(), 2);
}

}  // namespace
}  // namespace talvo::testing
