/*
 * Implements the Dictionary. entries_ holds key/value pairs in insertion order, and index_ maps
 * each key to its position in entries_. index_ hashes and compares keys through KeyHash and
 * KeyEqual, which read the owning dictionary's compare mode. Every public operation first passes
 * the key through CheckKey and then consults index_. Remove erases from entries_ and rebuilds the
 * whole index, because every later position shifts. Methods() exposes the same operations by name,
 * and the helpers at the end find field values whose column names differ only in case.
 */
#include "foundation/values/dictionary.h"

#include <cctype>
#include <string>

#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo {
namespace {

// Keys fall into classes; keys of different classes are never equal.
enum class KeyClass { Empty, Null, Number, Date, Text, Boolean, Object };

// Puts the four numeric types in one class so that Integer 3, Long 3 and Double 3.0 hash and
// compare alike. Every other type not listed lands in Object; CheckKey keeps arrays and Missing
// out of the index.
KeyClass ClassOf(const Variant& key) {
  switch (key.type()) {
    case VarType::Empty:
      return KeyClass::Empty;
    case VarType::Null:
      return KeyClass::Null;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Currency:
      return KeyClass::Number;
    case VarType::Date:
      return KeyClass::Date;
    case VarType::String:
      return KeyClass::Text;
    case VarType::Boolean:
      return KeyClass::Boolean;
    default:
      return KeyClass::Object;
  }
}

}  // namespace

// Depends only on the key's type, so it is static. It runs before every use of index_, so an array
// or Missing key fails with a type mismatch before it is hashed.
void Dictionary::CheckKey(const Variant& key) {
  VarType t = key.type();
  if (t == VarType::Array || t == VarType::Missing) {
    Raise(err::kTypeMismatch,
          std::string("Type mismatch: a ") + key.TypeName() + " cannot be a dictionary key");
  }
}

// Must agree with KeyEqual. Numbers hash their double value, so 3 and 3.0 land together. Dates are
// xored with a constant, so a date and a number with the same serial usually fall in different
// buckets; they never compare equal anyway.
size_t Dictionary::KeyHash::operator()(const Variant& key) const {
  switch (ClassOf(key)) {
    case KeyClass::Number:
      return std::hash<double>()(key.ToDouble());
    case KeyClass::Date:
      return std::hash<double>()(key.ToDate().serial) ^ 0x9e37;
    case KeyClass::Text: {
      // Read in place: keys are hashed on every Add and lookup.
      const std::string& text = *key.TextIf();
      // In binary mode plain byte hashing is enough. In text mode the hash runs over upper-cased
      // bytes, so keys that differ only in case, which KeyEqual then treats as equal, also hash
      // alike.
      if (owner->mode_ != CompareMode::Text) return std::hash<std::string_view>()(text);
      size_t hash = 14695981039346656037ull;  // FNV-1a over the upper-cased bytes
      for (char c : text)
        hash = (hash ^ static_cast<unsigned char>(UpperChar(c))) * 1099511628211ull;
      return hash;
    }
    case KeyClass::Boolean:
      return key.ToBool() ? 0x51 : 0x50;
    case KeyClass::Object:
      // Objects are keyed by identity (the pointer), matching the pointer comparison in KeyEqual.
      return std::hash<Object*>()(key.AsObject().get());
    case KeyClass::Empty:
      return 0x11;
    case KeyClass::Null:
      return 0x12;
  }
  return 0;
}

// Keys of different classes never match, so the text "3" and the number 3 are two keys. Empty and
// Null reach the default case, so all Empty keys are one key and all Null keys are one key.
bool Dictionary::KeyEqual::operator()(const Variant& a, const Variant& b) const {
  KeyClass ca = ClassOf(a);
  if (ca != ClassOf(b)) return false;
  switch (ca) {
    case KeyClass::Number:
      return a.ToDouble() == b.ToDouble();
    case KeyClass::Date:
      return a.ToDate().serial == b.ToDate().serial;
    case KeyClass::Text:
      return owner->mode_ == CompareMode::Text ? EqualsNoCase(*a.TextIf(), *b.TextIf())
                                               : *a.TextIf() == *b.TextIf();
    case KeyClass::Boolean:
      return a.ToBool() == b.ToBool();
    case KeyClass::Object:
      return a.AsObject() == b.AsObject();
    default:
      return true;
  }
}

// A duplicate fails before anything changes. The index records entries_.size() from before the
// push, which is exactly the position the new entry takes.
void Dictionary::Add(const Variant& key, Variant value) {
  CheckKey(key);
  if (index_.count(key)) {
    Raise(err::kKeyAlreadyExists,
          "This key is already associated with an element of this collection");
  }
  index_.emplace(key, entries_.size());
  entries_.push_back(Entry{key, std::move(value)});
}

bool Dictionary::Exists(const Variant& key) const {
  CheckKey(key);
  return index_.count(key) != 0;
}

// An absent key yields Empty and, unlike SetItem, leaves the dictionary unchanged.
Variant Dictionary::Item(const Variant& key) const {
  CheckKey(key);
  auto found = index_.find(key);
  return found == index_.end() ? Variant() : entries_[found->second].value;
}

// When the key is present only the value is replaced. The stored key keeps its position, type and
// spelling: setting 3.0 over key 3 keeps the Integer key, and in text mode "ABC" over "abc" keeps
// "abc".
void Dictionary::SetItem(const Variant& key, Variant value) {
  CheckKey(key);
  auto found = index_.find(key);
  if (found == index_.end()) {
    index_.emplace(key, entries_.size());
    entries_.push_back(Entry{key, std::move(value)});
  } else {
    entries_[found->second].value = std::move(value);
  }
}

// An absent key fails before anything changes. Erasing shifts every later entry down one place and
// makes their stored positions stale, so the whole index is rebuilt.
void Dictionary::Remove(const Variant& key) {
  CheckKey(key);
  auto found = index_.find(key);
  if (found == index_.end()) Raise(err::kElementNotFound, "Element not found");
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(found->second));
  Reindex();
}

void Dictionary::RemoveAll() {
  entries_.clear();
  index_.clear();
}

// Keys in entries_ are already unique, so each emplace inserts and position i maps back to entry
// i.
void Dictionary::Reindex() {
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
}

SafeArray Dictionary::Keys() const {
  VariantList keys;
  keys.reserve(entries_.size());
  for (const Entry& e : entries_) keys.push_back(e.key);
  return SafeArray::FromList(std::move(keys));
}

SafeArray Dictionary::Items() const {
  VariantList items;
  items.reserve(entries_.size());
  for (const Entry& e : entries_) items.push_back(e.value);
  return SafeArray::FromList(std::move(items));
}

// Changing the mode with entries present would leave stored keys hashed under the old comparison,
// so it is refused.
void Dictionary::SetCompareMode(CompareMode mode) {
  if (!entries_.empty()) Raise(err::kInvalidProcedureCall, "Invalid procedure call or argument");
  mode_ = mode;
  // The hash and equality read mode_ through the owner pointer; rebuilding
  // keeps the (empty) index consistent with the new mode.
  Reindex();
}

// Built once on first use and shared by every dictionary. Each entry binds a name, a count and
// parameter names to a lambda that forwards to the C++ member. Methods with no result return
// Empty.
const MethodTable& Dictionary::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Dictionary>("Add", 2, {"key", "item"}, [](Dictionary& self, Arguments& a) {
      self.Add(a[0], a[1]);
      return Variant();
    });
    t.Add<Dictionary>("Exists", 1, {"key"},
                      [](Dictionary& self, Arguments& a) { return Variant(self.Exists(a[0])); });
    t.Add<Dictionary>("Item", 1, {"key"},
                      [](Dictionary& self, Arguments& a) { return self.Item(a[0]); });
    t.Add<Dictionary>("SetItem", 2, {"key", "item"}, [](Dictionary& self, Arguments& a) {
      self.SetItem(a[0], a[1]);
      return Variant();
    });
    t.Add<Dictionary>("Remove", 1, {"key"}, [](Dictionary& self, Arguments& a) {
      self.Remove(a[0]);
      return Variant();
    });
    t.Add<Dictionary>("RemoveAll", 0, {}, [](Dictionary& self, Arguments&) {
      self.RemoveAll();
      return Variant();
    });
    t.Add<Dictionary>("Count", 0, {},
                      [](Dictionary& self, Arguments&) { return Variant(self.Count()); });
    t.Add<Dictionary>("Keys", 0, {},
                      [](Dictionary& self, Arguments&) { return Variant(self.Keys()); });
    t.Add<Dictionary>("Items", 0, {},
                      [](Dictionary& self, Arguments&) { return Variant(self.Items()); });
    return t;
  }();
  return table;
}

void BlanksToNull(Dictionary& values) {
  // Loops over a copy because SetItem writes into entries_ during the loop. SetItem only replaces
  // values of keys already present, so the order of entries is kept. Values that are already Null
  // are skipped.
  for (const auto& entry : std::vector<Dictionary::Entry>(values.entries())) {
    if (entry.value.IsBlank() && !entry.value.IsNull()) values.SetItem(entry.key, Variant::Null());
  }
}

// Scans in entry order and skips keys that are not text, so when two keys differ only in case the
// first one added wins. With no match the column name itself is returned: Item on it yields Empty,
// and SetItem adds it under the caller's spelling.
Variant ColumnKey(const Dictionary& values, std::string_view column) {
  for (const auto& entry : values.entries()) {
    if (entry.key.IsString() && EqualsNoCase(entry.key.ToString(), column)) return entry.key;
  }
  return Variant(std::string(column));
}

// ColumnKey has already matched without regard to case, so the answer ignores case whatever the
// dictionary's compare mode.
bool HasColumn(const Dictionary& values, std::string_view column) {
  return values.Exists(ColumnKey(values, column));
}

}  // namespace talvo
