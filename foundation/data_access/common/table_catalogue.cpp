/*
 * Keeps one process-wide table catalogue behind an atomic pointer. Tables returns the registered
 * one, or a catalogue that knows nothing until one is registered.
 */
#include "foundation/data_access/table_catalogue.h"

#include <atomic>

namespace talvo::db {
namespace {

// Answers with nothing for every table and column: no keys, no identity, no substitute for null
// and no kind.
class NothingKnown : public TableCatalogue {
 public:
  std::vector<std::string> KeyColumns(std::string_view) const override { return {}; }
  std::string IdentityColumn(std::string_view) const override { return {}; }
  std::optional<Variant> StoredInsteadOfNull(std::string_view, std::string_view) const override {
    return std::nullopt;
  }
  std::optional<ValueKind> ColumnKind(std::string_view, std::string_view) const override {
    return std::nullopt;
  }
};

const NothingKnown nothing_known;
// Written once at start-up, read by every writer.
std::atomic<const TableCatalogue*> registered{nullptr};

}  // namespace

void RegisterTableCatalogue(const TableCatalogue& catalogue) {
  // Only the address is kept, so the catalogue must outlive every caller of Tables; a second
  // registration replaces the first.
  registered.store(&catalogue);
}

const TableCatalogue& Tables() {
  const TableCatalogue* catalogue = registered.load();
  return catalogue ? *catalogue : nothing_known;
}

}  // namespace talvo::db
