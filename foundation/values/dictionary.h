// Dictionary: an ordered collection of Variant values keyed by Variant.
//
// Keys compare by kind and value: all numbers compare by value (the 32-bit
// integer 3 and the double 3.0 are one key), text compares case-sensitively
// unless the dictionary is set to text comparison, and the text "3" is never
// the number 3.  Entries keep the order in which they were added.
//
// A Dictionary is an Object: it is passed by reference, so a method that
// changes a passed Dictionary changes the caller's.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/values/object.h"
#include "foundation/values/safe_array.h"

namespace talvo {

class Dictionary : public Object {
 public:
  enum class CompareMode { Binary, Text };

  explicit Dictionary(CompareMode mode = CompareMode::Binary) : mode_(mode) {}
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;
  static DictionaryPtr Create(CompareMode mode = CompareMode::Binary) {
    return std::make_shared<Dictionary>(mode);
  }

  std::string ClassName() const override { return "Dictionary"; }
  const MethodTable& Methods() const override;

  // Fails with "This key is already associated with an element of this
  // collection" when the key is present.
  void Add(const Variant& key, Variant value);
  // Room for `count` entries, for a caller that knows how many it will add.
  void Reserve(size_t count) {
    entries_.reserve(count);
    index_.reserve(count);
  }
  bool Exists(const Variant& key) const;
  // The value of a key; Empty when the key is absent (nothing is added).
  Variant Item(const Variant& key) const;
  // Sets the value of a key, adding the key at the end when it is absent.
  void SetItem(const Variant& key, Variant value);
  // Fails with "Element not found" when the key is absent.
  void Remove(const Variant& key);
  void RemoveAll();
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }

  // Zero-based arrays of the keys and of the values, in entry order.
  SafeArray Keys() const;
  SafeArray Items() const;

  // Entry access in order, for C++ callers.
  struct Entry {
    Variant key;
    Variant value;
  };
  const std::vector<Entry>& entries() const { return entries_; }

  CompareMode compare_mode() const { return mode_; }
  // Only allowed while the dictionary is empty, as with the automation type.
  void SetCompareMode(CompareMode mode);

 private:
  struct KeyHash {
    const Dictionary* owner;
    size_t operator()(const Variant& key) const;
  };
  struct KeyEqual {
    const Dictionary* owner;
    bool operator()(const Variant& a, const Variant& b) const;
  };
  static void CheckKey(const Variant& key);
  void Reindex();

  CompareMode mode_;
  std::vector<Entry> entries_;
  // Key -> position in entries_.  Rebuilt on removal (rare in this system).
  std::unordered_map<Variant, size_t, KeyHash, KeyEqual> index_{0, KeyHash{this}, KeyEqual{this}};
};

// Replaces every blank value (empty, or text of spaces only) by Null: the
// components store a blank as NULL and leave the replacement with the caller.
void BlanksToNull(Dictionary& values);

// Field dictionaries are keyed by column names, which callers write in any
// case.  ColumnKey is the key under which `values` holds `column`, compared
// without regard to case; the column name itself when it holds none.
Variant ColumnKey(const Dictionary& values, std::string_view column);
bool HasColumn(const Dictionary& values, std::string_view column);

}  // namespace talvo
