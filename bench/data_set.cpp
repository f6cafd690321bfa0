/*
 * Generates the benchmark data set from a fixed seed and writes it through a DataWriter: headers
 * first, then each line with its tiers, then Finish. While the lines are written, the first line
 * of each product is kept as a price question. At the same time, a reservoir sample of up to 1,000
 * tier questions valid on the asked date and office is drawn. After writing, the product questions
 * are built from those first lines plus products that have no line. One Draw engine feeds every
 * choice, so adding or moving a draw changes all the data after it.
 */
#include "bench/data_set.h"

#include <algorithm>
#include <random>
#include <unordered_map>

#include "bench/data_writer.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"

namespace talvo::bench {
namespace {

// Sizes of the two question lists kept in the set.
constexpr size_t kTierQuestions = 1000;
constexpr size_t kProductQuestions = 10000;

// Deterministic draws, so every run measures the same data.
class Draw {
 public:
  explicit Draw(uint32_t seed) : engine_(seed) {}
  int32_t Between(int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(engine_);
  }
  double Chance() { return std::uniform_real_distribution<double>(0, 1)(engine_); }
  // Truncates toward zero at two decimals: a draw of 12.3456 becomes 1234, then 12.34.
  double Amount(double low, double high) {
    return static_cast<int64_t>(std::uniform_real_distribution<double>(low, high)(engine_) * 100) /
           100.0;
  }
  // Gives shuffles and the reservoir index the same engine as every other draw.
  std::mt19937& engine() { return engine_; }

 private:
  std::mt19937 engine_;
};

struct Catalogue {
  int32_t partners;
  int32_t products;
  int32_t commodities;
};

std::string Commodity(int32_t number) {
  return "C" + std::to_string(number);
}

// Seven lines in ten get a product in 1..products whose commodity is the product modulo
// commodities; the rest get only a commodity in 0..commodities-1. With 1,000 commodities, for
// example, product 2,345 falls in C345.
LineRow MakeLine(Draw& draw, const Catalogue& catalogue, int32_t header, int32_t line) {
  static const double kFrom = DateTime::FromParts(2024, 1, 1).serial;
  static const double kLater = DateTime::FromParts(2026, 7, 1).serial;
  LineRow row;
  row.header = header;
  row.line = line;
  if (draw.Chance() < 0.7) {
    const int32_t product = draw.Between(1, catalogue.products);
    row.product = product;
    row.commodity = Commodity(product % catalogue.commodities);
  } else {
    row.commodity = Commodity(draw.Between(0, catalogue.commodities - 1));
  }
  // A chance of 0.6 or more gives one of OFF1 to OFF5; below that, the line has no office.
  if (draw.Chance() >= 0.6) row.office = "OFF" + std::to_string(draw.Between(1, 5));
  const double unit = draw.Chance();
  row.unit = unit < 0.85 ? "EA" : unit < 0.95 ? "KG" : "M";
  // The effective date falls up to 730 days after kFrom. Expiry stays empty for 40 percent of
  // lines, lies after kLater for 50 percent, and falls 30 to 330 days after the effective date for
  // the last 10 percent.
  row.effective = kFrom + draw.Between(0, 730);
  const double expiry = draw.Chance();
  if (expiry >= 0.4) {
    row.expiry =
        expiry < 0.9 ? kLater + draw.Between(0, 900) : row.effective + 30 + draw.Between(0, 300);
  }
  row.quantity = draw.Between(1, 1000);
  row.price = draw.Amount(1, 1000);
  row.discount_percentage = draw.Amount(0, 10);
  row.discount_amount = draw.Amount(0, 5);
  row.price_tiers = draw.Chance() < 0.2;
  // Discount tiers and a breakup type occur only on lines that have price tiers.
  row.discount_tiers = row.price_tiers && draw.Chance() < 0.5;
  if (row.price_tiers) row.breakup_type = draw.Between(1, 2);
  if (draw.Chance() < 0.9) row.eligibility = draw.Between(1, 2);
  row.called = draw.Between(0, 100);
  if (draw.Chance() < 0.5) row.invoiced = draw.Between(0, 50);
  row.freight = draw.Amount(0, 50);
  row.lead_time = draw.Between(1, 60);
  row.tax = draw.Chance() < 0.5 ? 19 : 7;
  row.lot_size = draw.Chance() < 0.5 ? 1 : 10;
  return row;
}

void WriteTiers(DataWriter& writer, const LineRow& row) {
  static const double kQuantities[] = {10, 50, 100};
  // Tiers at quantities 10, 50 and 100; price tiers lower the price by 0, 5 and 10 percent, so a
  // price of 200 gives 200, 190 and 180.
  for (int i = 0; i < 3; ++i) {
    if (row.price_tiers) {
      writer.PriceTier({row.header, row.line, kQuantities[i], row.price * (1 - 0.05 * i), {}});
    }
    if (row.discount_tiers) {
      writer.DiscountTier({row.header, row.line, kQuantities[i], 1.0 + i, 0.5 * (i + 1)});
    }
  }
}

// The line must already be effective on kAskDate and be either open-ended or expiring on or after
// that date.
bool ValidOnAskDate(const LineRow& row) {
  return row.effective <= kAskDate.serial && (!row.expiry || *row.expiry >= kAskDate.serial);
}

// Keeps a fair sample of at most `size` questions of a stream.
void Sample(std::vector<PriceQuestion>& sample, size_t& seen, size_t size, Draw& draw,
            PriceQuestion question) {
  // Reservoir sampling: the first `size` questions fill the sample, then the n-th replaces a slot
  // only when its index drawn below n is under size. For example, with a sample of 1,000, the
  // 2,000th question enters about half the time.
  ++seen;
  if (sample.size() < size) {
    sample.push_back(std::move(question));
  } else if (const size_t j = draw.engine()() % seen; j < size) {
    sample[j] = std::move(question);
  }
}

// The products with a line (asked with that line's partner and unit), and
// one in ten products that have none.
std::vector<PriceQuestion> ProductQuestions(
    const std::unordered_map<int32_t, PriceQuestion>& first_lines, const Catalogue& catalogue,
    Draw& draw) {
  std::vector<PriceQuestion> questions;
  // Sorted by product before shuffling, so the unordered_map's iteration order cannot change which
  // questions are kept.
  for (const auto& [product, question] : first_lines) questions.push_back(question);
  std::sort(questions.begin(), questions.end(),
            [](const PriceQuestion& a, const PriceQuestion& b) { return a.product < b.product; });
  std::shuffle(questions.begin(), questions.end(), draw.engine());
  // At most 9,000 products that have a line are kept. The list is then topped up to 10,000 with
  // product numbers past the catalogue, each under commodity code commodities + 1, which no line
  // is drawn with.
  const size_t with_line = std::min(questions.size(), kProductQuestions * 9 / 10);
  questions.resize(with_line);
  for (size_t i = 0; questions.size() < kProductQuestions; ++i) {
    const int32_t product = catalogue.products + 1 + static_cast<int32_t>(i);
    questions.push_back(
        {draw.Between(1, catalogue.partners), product, Commodity(catalogue.commodities + 1), "EA"});
  }
  std::shuffle(questions.begin(), questions.end(), draw.engine());
  return questions;
}

}  // namespace

DataSet Generate(std::unique_ptr<BenchDatabase> database, int32_t lines) {
  DataSet set;
  set.lines = lines;
  // At least 2 contracts, so `others` below is at least 1. For example, 100,000 lines give 10,000
  // contracts, 1,000 partners, 20,000 products and 1,000 commodities.
  set.contracts = std::max(2, lines / 10);
  const Catalogue catalogue{std::max(1, lines / 100), std::max(1, lines / 5),
                            std::max(1, lines / 100)};
  Draw draw(20260601);
  std::unique_ptr<DataWriter> writer = OpenWriter(*database);

  // Indexed by header number, so slot 0 is unused.
  std::vector<int32_t> partner_of(static_cast<size_t>(set.contracts) + 1);
  for (int32_t header = 1; header <= set.contracts; ++header) {
    partner_of[header] = draw.Between(1, catalogue.partners);
    // USD for every fourth header and EUR otherwise; the last field is header % 7 as text.
    writer->Header(
        {header, partner_of[header], header % 4 == 0 ? "USD" : "EUR", std::to_string(header % 7)});
  }

  // Contract 1 has 100 lines; the others share the rest evenly.
  const int32_t first = std::min(100, lines);
  const int32_t rest = lines - first;
  const int32_t others = set.contracts - 1;
  std::unordered_map<int32_t, PriceQuestion> first_lines;
  size_t tier_seen = 0;
  for (int32_t header = 1; header <= set.contracts; ++header) {
    // Contract 1 takes min(100, lines), and the remainder goes one each to the lowest other
    // headers. With 100,000 lines, 99,900 spread over 9,999 contracts gives each 9 lines, and
    // headers 2 to 9,910 get one more.
    const int32_t count =
        header == 1 ? first : rest / others + (header - 2 < rest % others ? 1 : 0);
    for (int32_t line = 1; line <= count; ++line) {
      const LineRow row = MakeLine(draw, catalogue, header, line);
      writer->Line(row);
      WriteTiers(*writer, row);
      // Commodity-only lines produce no question.
      if (!row.product) continue;
      const PriceQuestion question{partner_of[header], *row.product, row.commodity, row.unit};
      // emplace keeps only the first line seen for each product.
      first_lines.emplace(*row.product, question);
      // Only tiered lines that a lookup on kAskDate at kAskOffice would match are sampled.
      if (row.price_tiers && ValidOnAskDate(row) && (!row.office || *row.office == kAskOffice)) {
        Sample(set.tier_questions, tier_seen, kTierQuestions, draw, question);
      }
    }
  }
  // Called after the last row and before the database moves into the set.
  writer->Finish();
  set.product_questions = ProductQuestions(first_lines, catalogue, draw);
  set.database = std::move(database);
  return set;
}

// Opens a connection, runs the statement and closes the connection again.
void ExecuteStatement(const std::string& sql) {
  db::ConnectionPtr connection = GetTalvoConnection();
  connection->Execute(sql);
  CloseConnection(connection);
}

int32_t NextHeaderId() {
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr last = connection->Open("SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER");
  // An empty table or a NULL maximum gives 1; otherwise the result is the maximum plus 1.
  const int32_t next = (last->IsEOF() || last->Field(0).IsNull() ? 0 : last->Field(0).ToLong()) + 1;
  CloseRecordset(last);
  CloseConnection(connection);
  return next;
}

}  // namespace talvo::bench
