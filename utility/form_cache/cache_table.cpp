/*
 * Reads and writes the form cache table as XML with pugixml. LoadCacheTable parses the file,
 * requires the <formCache> root and a non-blank FIELDNAME per row, and builds the table in file
 * order. SaveCacheTable writes a uniquely named temporary file and renames it over the cache.
 * Failures raise with the cache's own number or, for file errors, through FileSystemFailure.
 */
#include "utility/form_cache/cache_table.h"

#include <pugixml.hpp>

#include <random>
#include <sstream>

#include "foundation/errors/failure.h"
#include "foundation/values/text.h"
#include "utility/file_system/checked_path.h"

namespace talvo::utility {
namespace fs = std::filesystem;

namespace {

// The cache's own failure: a file that cannot be read as a form cache.
constexpr int32_t kNotACacheFile = err::kInvalidProcedureCall;

// Whitespace-only values are kept, and line ends are not normalised.
constexpr unsigned kParseOptions =
    (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_eol;

[[noreturn]] void NotACache(const fs::path& file, const std::string& why) {
  Raise(kNotACacheFile, "The form cache file '" + file.string() + "' " + why);
}

}  // namespace

CacheRow* CacheTable::Find(std::string_view name) {
  const std::string upper = UpperCase(name);
  for (CacheRow& row : rows_) {
    // Linear search that returns the first match. Names read from a file are compared as stored
    // and are not upper-cased again.
    if (row.name == upper) return &row;
  }
  return nullptr;
}

CacheTable LoadCacheTable(const fs::path& file) {
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_file(file.c_str(), kParseOptions);
  if (!parsed) {
    if (parsed.status == pugi::status_file_not_found) {
      // Only a missing file becomes a file-system failure (53 or 76). Any other parse status, a
      // read error included, reports the file as not valid XML.
      FileSystemFailure("Cannot read the form cache", file,
                        std::make_error_code(std::errc::no_such_file_or_directory));
    }
    NotACache(file, std::string("is not valid XML: ") + parsed.description());
  }
  pugi::xml_node root = document.child("formCache");
  if (!root) NotACache(file, "is not a form cache (no <formCache> element)");
  CacheTable table;
  for (pugi::xml_node row : root.children("row")) {
    pugi::xml_node name = row.child("FIELDNAME");
    if (!name || IsBlankText(name.text().get())) NotACache(file, "holds a row without FIELDNAME");
    // A missing FIELDVALUE or FORMVALUE element reads as empty text.
    table.Add(CacheRow{name.text().get(), row.child("FIELDVALUE").text().get(),
                       row.child("FORMVALUE").text().get()});
  }
  return table;
}

void SaveCacheTable(const CacheTable& table, const fs::path& file) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("formCache");
  for (const CacheRow& row : table.rows()) {
    pugi::xml_node node = root.append_child("row");
    node.append_child("FIELDNAME").text().set(row.name.c_str());
    node.append_child("FIELDVALUE").text().set(row.value.c_str());
    node.append_child("FORMVALUE").text().set(row.form.c_str());
  }
  // A name of its own per save: two requests saving the same cache at once
  // must not write into one temporary file.
  std::random_device random;
  fs::path temporary = file;
  temporary += ".tmp" + std::to_string(random());
  // Raw format adds no indentation or line breaks, so each value's text is written exactly.
  if (!document.save_file(temporary.c_str(), "", pugi::format_raw, pugi::encoding_utf8)) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    FileSystemFailure("Cannot write the form cache", temporary,
                      std::make_error_code(std::errc::io_error));
  }
  std::error_code error;
  // On POSIX, rename replaces an existing cache in one step. On failure the temporary file is
  // removed so no stray ".tmp" files remain.
  fs::rename(temporary, file, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    FileSystemFailure("Cannot save the form cache", file, error);
  }
}

}  // namespace talvo::utility
