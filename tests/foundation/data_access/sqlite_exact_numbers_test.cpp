// Doubles written into SQL text with SqlDouble come back from the database
// bit for bit, and the text of a stored value finds its row: on SQLite
// through the dialect's exact decimal forms, on PostgreSQL as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data_access/sql_literals.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

constexpr int32_t kHeader = 1;
constexpr std::size_t kRowsPerStatement = 250;

double ReadDouble(std::string_view text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
  return value;
}

uint64_t Bits(double value) {
  return std::bit_cast<uint64_t>(value);
}

// Short decimals that SQLite 3.40 reads one unit in the last place off when
// they stand as plain literals (found by comparing its reading with the
// correctly rounded one); with them the sample fails without the dialect's
// rewrite whatever the random part holds.
constexpr const char* kMisreadByPlainSqlite[] = {
    "881.749212",   "0.65315666",   "330.406644",  "3.210202",     "28.6821237",
    "466.098039",   "0.627137",     "0.033217",    "0.023016",     "0.005754",
    "9.527698",     "0.950988",     "8.6615259",   "3.928e-05",    "728.733587",
    "0.08056783",   "7.856e-05",    "7.0037e+27",  "4.15e+26",     "6.64e+27",
    "3.690769e-14", "6.105574e-15", "9.42814e-16", "2.103439e-11", "1.876945e-10",
};

// The ends of the range and the borders of the rewritten forms.
std::vector<double> EdgeValues() {
  return {0.1,
          1e-7,
          123456789.123,
          -2.5,
          1e300,
          5e-324,
          DBL_MAX,
          -DBL_MAX,
          DBL_MIN,
          -DBL_MIN,
          0.0,
          1.5e-21,
          1.5e-22,
          1e22,
          1e23,
          1.5e20,
          0.1 + 0.2,
          9007199254740992.0,
          9007199254.740992,
          -881.749212,
          2.2250738585072009e-308,
          4.9406564584124654e-323};
}

// A deterministic sample of short decimals: up to nine digits, one to eight
// of them after the point, either sign.
std::vector<double> ShortDecimals(int count) {
  std::mt19937_64 random(881749212);
  std::vector<double> values;
  for (int n = 0; n < count; ++n) {
    const uint64_t digits = random() % 1000000000;
    const int fraction = 1 + static_cast<int>(random() % 8);
    const char* sign = random() % 4 == 0 ? "-" : "";
    values.push_back(ReadDouble(sign + std::to_string(digits) + "e-" + std::to_string(fraction)));
  }
  return values;
}

// Every value once (by its bits), so each stands in exactly one row.
std::vector<double> Sample() {
  std::vector<double> candidates = EdgeValues();
  for (const char* text : kMisreadByPlainSqlite) candidates.push_back(ReadDouble(text));
  for (double value : ShortDecimals(4000)) candidates.push_back(value);
  std::set<uint64_t> seen;
  std::vector<double> values;
  for (double value : candidates) {
    if (seen.insert(Bits(value)).second) values.push_back(value);
  }
  return values;
}

class ExactNumbersTest : public testing::DatabaseTest {
 protected:
  // Row i+1 of the header holds values[i] as QUANTITY and as PRICE.
  void InsertAll(const std::vector<double>& values) {
    for (std::size_t begin = 0; begin < values.size(); begin += kRowsPerStatement) {
      std::string sql =
          "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) VALUES ";
      const std::size_t end = std::min(values.size(), begin + kRowsPerStatement);
      for (std::size_t i = begin; i < end; ++i) {
        const std::string value = db::SqlDouble(values[i]);
        sql += (i == begin ? "(" : ",(") + std::to_string(kHeader) + "," + std::to_string(i + 1) +
               "," + value + "," + value + ")";
      }
      Execute(sql);
    }
  }

  // Rows of the header whose QUANTITY is in `quantities`, asked with IN
  // lists of their SqlDouble text.
  int32_t CountMatches(const std::vector<double>& quantities) {
    int32_t found = 0;
    for (std::size_t begin = 0; begin < quantities.size(); begin += kRowsPerStatement) {
      std::string list;
      const std::size_t end = std::min(quantities.size(), begin + kRowsPerStatement);
      for (std::size_t i = begin; i < end; ++i) {
        list += (i == begin ? "" : ",") + db::SqlDouble(quantities[i]);
      }
      found += CountRows("CONTRACTPRICE", "CONTRACTHEADERID = " + std::to_string(kHeader) +
                                              " AND QUANTITY IN (" + list + ")");
    }
    return found;
  }

  // QUANTITY and PRICE of every row, in row order.
  std::vector<std::pair<double, double>> ReadAll() {
    db::RecordsetPtr rows =
        Connect()->Open("SELECT QUANTITY, PRICE FROM CONTRACTPRICE WHERE CONTRACTHEADERID = " +
                        std::to_string(kHeader) + " ORDER BY CONTRACTLINEID");
    std::vector<std::pair<double, double>> read;
    for (; !rows->IsEOF(); rows->MoveNext()) {
      read.emplace_back(rows->Field("QUANTITY").ToDouble(), rows->Field("PRICE").ToDouble());
    }
    return read;
  }
};

TEST_F(ExactNumbersTest, ValuesReadBackBitIdentical) {
  const std::vector<double> values = Sample();
  ASSERT_GT(values.size(), 4000u);
  InsertAll(values);
  const auto read = ReadAll();
  ASSERT_EQ(read.size(), values.size());
  int differing = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool same =
        Bits(read[i].first) == Bits(values[i]) && Bits(read[i].second) == Bits(values[i]);
    if (!same && ++differing <= 10) {
      ADD_FAILURE() << "written " << db::SqlDouble(values[i]) << ", read back "
                    << db::SqlDouble(read[i].first) << " / " << db::SqlDouble(read[i].second);
    }
  }
  EXPECT_EQ(differing, 0);
}

// Values read back and written again find their rows: an IN list of them
// matches every row, and "=" matches each value on its own.
TEST_F(ExactNumbersTest, ValuesReadBackMatchWhenWrittenAgain) {
  const std::vector<double> values = Sample();
  InsertAll(values);
  const auto read = ReadAll();
  ASSERT_EQ(read.size(), values.size());
  std::vector<double> quantities;
  for (const auto& row : read) quantities.push_back(row.first);
  EXPECT_EQ(CountMatches(quantities), static_cast<int32_t>(values.size()));

  for (std::size_t i = 0; i < EdgeValues().size() + std::size(kMisreadByPlainSqlite); ++i) {
    const std::string price = db::SqlDouble(read[i].second);
    EXPECT_EQ(CountRows("CONTRACTPRICE",
                        "PRICE = " + price + " AND CONTRACTLINEID = " + std::to_string(i + 1)),
              1)
        << price;
  }
}

// Values a record set stores (as bound parameters, exact on every engine)
// are found by the text SqlDouble writes for them.
TEST_F(ExactNumbersTest, ValuesStoredThroughRecordSetMatchTheirText) {
  const std::vector<double> values = Sample();
  db::ConnectionPtr connection = Connect();
  db::RecordsetPtr prices = connection->Open("SELECT * FROM CONTRACTPRICE WHERE 0=1",
                                             db::CursorType::Static, db::LockType::BatchOptimistic);
  for (std::size_t i = 0; i < values.size(); ++i) {
    prices->AddNew();
    prices->SetField("CONTRACTHEADERID", Variant(kHeader));
    prices->SetField("CONTRACTLINEID", Variant(static_cast<int32_t>(i + 1)));
    prices->SetField("QUANTITY", Variant(values[i]));
    prices->SetField("PRICE", Variant(values[i]));
    prices->Update();
  }
  prices->UpdateBatch();
  EXPECT_EQ(CountMatches(values), static_cast<int32_t>(values.size()));
  EXPECT_EQ(CountRows("CONTRACTPRICE", "PRICE = " + db::SqlDouble(881.749212)), 1);
}

}  // namespace
}  // namespace talvo
