// GetEffectivePriceforPdts: the effective price of many products at once.
//
// The products are looked up in chunks, one set-based statement per chunk
// (see AddProductsQuery): the chunk's entries are the rows of a derived
// table joined with the lines, sent as parameters, so every full chunk runs
// the same prepared statement.  Each product takes the first of its own
// rows: lowest header first, then the line of highest precedence.  Because
// a product only ever sees the rows of its own partner, unit, product or
// commodity and office, splitting the input changes neither the results nor
// their order, and the work grows linearly with the number of products.
#include <algorithm>

#include "contract_query/contract.h"
#include "contract_query/effective_price.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_query {
namespace {

// Entries per statement: each holds eight parameters (four in each half of
// the statement); larger chunks gain little once the round trip and the
// statement are shared by a hundred products.
constexpr size_t kEntriesPerQuery = 100;

// The values handed back for a product: header, line, price, discount
// percentage and amount, currency, tax, freight.
constexpr int kPrice = 2, kDiscountPercentage = 3, kDiscountAmount = 4;
SafeArray ProductPrice(const db::Recordset& row) {
  return SafeArray::FromList({row.Field("CONTRACTHEADERID"), row.Field("CONTRACTLINEID"),
                              row.Field("PRICE"), row.Field("DISCPERC"), row.Field("DISCAMOUNT"),
                              row.Field("CURRENCYCODE"), row.Field("TAXPERCENT"),
                              row.Field("FREIGHTCHG")});
}

// One call's lookup: its connection and accumulator are shared by the
// chunks.
class ProductLookup {
 public:
  ProductLookup(const std::string& office, DateTime date, double quantity)
      : office_(office), date_(date), quantity_(quantity) {}

  DictionaryPtr Run(const std::vector<price::ProductEntry>& entries) {
    connection_ = GetTalvoConnection();
    sql_ = NewTextAccumulator();
    result_ = Dictionary::Create();
    // At least one statement, even for no entries: the empty list of rows
    // is refused by the database and reported to the caller.
    size_t begin = 0;
    do {
      const size_t end = std::min(begin + kEntriesPerQuery, entries.size());
      PriceChunk(entries, begin, end);
      begin = end;
    } while (begin < entries.size());
    CloseConnection(connection_);
    return result_;
  }

 private:
  struct Chosen {
    size_t entry;  // place in the whole input
    SafeArray values;
  };

  // Prices the entries [begin, end), in their order.
  void PriceChunk(const std::vector<price::ProductEntry>& entries, size_t begin, size_t end) {
    std::vector<Chosen> chosen;
    std::vector<price::ChosenLineKey> tiered;
    price::AddProductsQuery(*sql_, entries, begin, end, office_, date_);
    db::RecordsetPtr rows = connection_->Open(sql_->Value(), db::CursorType::Static);
    rows->Detach();
    sql_->Reset();
    // The rows come grouped by entry; the first row of each group is chosen.
    int32_t previous = -1;
    for (; !rows->IsEOF(); rows->MoveNext()) {
      const int32_t entry = rows->Field("ENTRYINDEX").ToLong();
      if (entry == previous) continue;
      previous = entry;
      if (price::IsFlagSet(rows->Field("INCLPRICEBKP")) ||
          price::IsFlagSet(rows->Field("INCLDISCBKP"))) {
        tiered.push_back({static_cast<int32_t>(chosen.size()), rows->Field("CONTRACTHEADERID"),
                          rows->Field("CONTRACTLINEID")});
      }
      chosen.push_back({begin + static_cast<size_t>(entry), ProductPrice(*rows)});
    }
    CloseRecordset(rows);
    if (!tiered.empty()) PriceTieredLines(tiered, chosen);
    for (Chosen& product : chosen) {
      result_->Add(entries[product.entry].key, Variant(std::move(product.values)));
    }
  }

  // Replaces the price and discount of the tiered lines among `chosen`
  // (each key's entry is its place there) by those of their tiers.
  void PriceTieredLines(const std::vector<price::ChosenLineKey>& tiered,
                        std::vector<Chosen>& chosen) {
    price::AddProductTiersQuery(*sql_, tiered, quantity_);
    db::RecordsetPtr rows = connection_->Open(sql_->Value(), db::CursorType::Static);
    rows->Detach();
    sql_->Reset();
    for (; !rows->IsEOF(); rows->MoveNext()) {
      SafeArray& values = chosen[static_cast<size_t>(rows->Field("ENTRYINDEX").ToLong())].values;
      const price::PriceDiscount effective = price::ApplyTiers(
          {values.At(kPrice), values.At(kDiscountPercentage), values.At(kDiscountAmount)}, *rows);
      values.At(kPrice) = effective.price;
      values.At(kDiscountPercentage) = effective.discount_percentage;
      values.At(kDiscountAmount) = effective.discount_amount;
    }
    CloseRecordset(rows);
  }

  std::string office_;
  DateTime date_;
  double quantity_;
  db::ConnectionPtr connection_;
  std::shared_ptr<ITextAccumulator> sql_;
  DictionaryPtr result_;
};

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

    return ProductLookup(admin_office, date, quantity).Run(entries);
  });
}

}  // namespace talvo::contract_query
