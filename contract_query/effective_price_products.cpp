// GetEffectivePriceforPdts: the effective price of many products at once.
//
// The products are looked up in chunks, one query per chunk; each chunk's
// rows are indexed by product and by commodity code, and every product takes
// the first row, in the query's order, of its own partner, unit, office and
// product (or commodity when no product line exists).  Because an entry only
// ever takes rows its own condition fetched, splitting the input changes
// neither the results nor their order, and the work grows linearly with the
// number of products.
#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

#include "contract_query/contract.h"
#include "contract_query/effective_price.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_query {
namespace {

// Entries per query.  SQLite refuses expressions nested deeper than 1000
// levels and every entry adds one OR level; smaller chunks also keep each
// query's condition short for the planner.
constexpr size_t kEntriesPerQuery = 200;

// Text columns compare without regard to case in the database (ASCII
// letters fold); the rows are matched in memory the same way.
std::string Folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::optional<std::string> FoldedOrNull(const Variant& value) {
  if (value.IsNull()) return std::nullopt;
  return Folded(value.ToString());
}

std::optional<int32_t> LongOrNull(const Variant& value) {
  if (value.IsNull()) return std::nullopt;
  return value.ToLong();
}

struct Candidate {
  price::LineTerms terms;
  Variant currency;
  Variant tax_percent;
  Variant freight;
  std::optional<int32_t> partner;
  std::optional<std::string> unit;
  std::optional<std::string> office;  // NULL: valid for every office
};

// The detached rows of one query, in its order, indexed by PRODID and, for
// the lines without a product, by COMMCODE.
class CandidateIndex {
 public:
  explicit CandidateIndex(db::Recordset& rows) {
    for (; !rows.IsEOF(); rows.MoveNext()) Add(rows);
  }

  // The first row, in query order, that the entry's own condition selects:
  // its partner and unit, the asked office or none, and its product or
  // (without a product) its commodity code.
  const Candidate* Choose(const price::ProductEntry& entry, const std::string& office) const {
    const std::string unit = Folded(entry.unit);
    auto first_match = [&](const std::vector<size_t>* positions) {
      if (positions) {
        for (size_t position : *positions) {
          const Candidate& row = rows_[position];
          if (row.partner == entry.partner && row.unit == unit &&
              (!row.office || *row.office == office)) {
            return position;
          }
        }
      }
      return rows_.size();
    };
    const size_t best = std::min(first_match(Find(by_product_, entry.product)),
                                 first_match(Find(by_commodity_, Folded(entry.commodity))));
    return best < rows_.size() ? &rows_[best] : nullptr;
  }

 private:
  template <class Map, class Key>
  static const std::vector<size_t>* Find(const Map& map, const Key& key) {
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
  }

  void Add(const db::Recordset& rows) {
    Candidate row{price::LineTerms::FromRow(rows),
                  rows.Field("CURRENCYCODE"),
                  rows.Field("TAXPERCENT"),
                  rows.Field("FREIGHTCHG"),
                  LongOrNull(rows.Field("BUSINESSPARTNERID")),
                  FoldedOrNull(rows.Field("UNIT")),
                  FoldedOrNull(rows.Field("ADMINOFFICE"))};
    const std::optional<int32_t> product = LongOrNull(rows.Field("PRODID"));
    const std::optional<std::string> commodity = FoldedOrNull(rows.Field("COMMCODE"));
    const size_t position = rows_.size();
    rows_.push_back(std::move(row));
    if (product) {
      by_product_[*product].push_back(position);
    } else if (commodity) {
      by_commodity_[*commodity].push_back(position);
    }
  }

  std::vector<Candidate> rows_;
  std::unordered_map<int32_t, std::vector<size_t>> by_product_;
  std::unordered_map<std::string, std::vector<size_t>> by_commodity_;
};

// The candidates of entries [begin, end) as a static, read-only set,
// detached from the connection.
db::RecordsetPtr ReadCandidates(db::Connection& connection, ITextAccumulator& sql,
                                const std::vector<price::ProductEntry>& entries, size_t begin,
                                size_t end, const std::string& office, DateTime date) {
  price::AddProductsQuery(sql, entries, begin, end, office, date);
  db::RecordsetPtr rows = connection.Open(sql.Value(), db::CursorType::Static);
  rows->Detach();
  sql.Reset();
  return rows;
}

// The eight values handed back for a product.
SafeArray ProductPrice(const Candidate& row, const price::PriceDiscount& effective) {
  return SafeArray::FromList({row.terms.header_id, row.terms.line_id, effective.price,
                              effective.discount_percentage, effective.discount_amount,
                              row.currency, row.tax_percent, row.freight});
}

}  // namespace

DictionaryPtr Contract::GetEffectivePriceforPdts(const std::string& admin_office, DateTime date,
                                                 double quantity,
                                                 const DictionaryPtr& product_details) {
  return Guard("TalvoContract.Contract.GetEffectivePriceforPdts", [&] {
    if (!product_details) Raise(err::kObjectRequired, "Object required");
    std::vector<price::ProductEntry> entries;
    entries.reserve(product_details->entries().size());
    for (const Dictionary::Entry& entry : product_details->entries()) {
      entries.push_back(price::ProductEntry::From(entry));
    }

    db::ConnectionPtr connection = GetTalvoConnection();
    auto sql = NewTextAccumulator();
    price::BreakupEvaluator breakups;
    auto result = Dictionary::Create();
    const std::string office = Folded(admin_office);
    // At least one query, even for no entries: the empty condition list is
    // refused by the database and reported to the caller.
    size_t begin = 0;
    do {
      const size_t end = std::min(begin + kEntriesPerQuery, entries.size());
      db::RecordsetPtr rows =
          ReadCandidates(*connection, *sql, entries, begin, end, admin_office, date);
      const CandidateIndex candidates(*rows);
      CloseRecordset(rows);
      for (size_t i = begin; i < end; ++i) {
        const Candidate* chosen = candidates.Choose(entries[i], office);
        if (!chosen) continue;
        result->Add(entries[i].key,
                    Variant(ProductPrice(*chosen, breakups.Evaluate(chosen->terms, quantity))));
      }
      begin = end;
    } while (begin < entries.size());
    CloseConnection(connection);
    return result;
  });
}

}  // namespace talvo::contract_query
