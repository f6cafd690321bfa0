// The table of a form cache and its file.
//
// One row per form field: FIELDNAME (upper case, at most one row per name),
// FIELDVALUE (the posted values joined by ", "), FORMVALUE (the upper-cased
// HTMLFORMNAME of the post that added the row).  Rows keep the order in
// which they were added.
//
// The file is XML, one element per row with the three columns as element
// text, so blanks, tabs and line breaks of a value come back as they were
// stored:
//
//   <formCache><row><FIELDNAME>COLOUR</FIELDNAME><FIELDVALUE>red, blue</FIELDVALUE>
//     <FORMVALUE>ORDER</FORMVALUE></row>...</formCache>
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::utility {

struct CacheRow {
  std::string name;
  std::string value;
  std::string form;
};

class CacheTable {
 public:
  // The row whose FIELDNAME equals the upper-cased `name`; nullptr when
  // there is none.  Plain equality: no character of a name is a pattern.
  CacheRow* Find(std::string_view name);
  void Add(CacheRow row) { rows_.push_back(std::move(row)); }
  std::vector<CacheRow>& rows() { return rows_; }
  const std::vector<CacheRow>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }

 private:
  std::vector<CacheRow> rows_;
};

// Reads a cache file; fails clearly for a file that is not a form cache.
CacheTable LoadCacheTable(const std::filesystem::path& file);
// Writes the whole table to a temporary file beside `file` and renames it
// over `file`, so that a reader sees the old cache or the new one, never a
// half-written file.
void SaveCacheTable(const CacheTable& table, const std::filesystem::path& file);

}  // namespace talvo::utility
