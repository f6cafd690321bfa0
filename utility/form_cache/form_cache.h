// TalvoUtility.FormCache: the fields of a web form kept on the server from
// one request to the next, in one file per session, container and key in
// the site's cache folder (cache_names.h, cache_table.h).
//
// One object serves one request: InitializeCache loads the cache a key
// names, or starts a new one and hands its key back; UpdateCache merges a
// post and saves; the lookups read single values; ReleaseCache, a failure
// or the end of the object drops the table (unsaved changes are lost).
// DeleteCache removes the file of a finished form; DeleteCacheGarbage the
// files nobody touched since before yesterday.
#pragma once

#include <optional>

#include "foundation/components/component.h"
#include "foundation/values/safe_array.h"
#include "utility/form_cache/cache_table.h"
#include "utility/posted_form/posted_form.h"

namespace talvo::utility {

class FormCache : public Component {
 public:
  const MethodTable& Methods() const override;

  // `cache_key` in and out: a key whose file exists today loads that
  // cache; an empty key, a key that is not six digits or one whose file is
  // gone starts a new, empty cache (written on its first save) and is
  // replaced by the new key.  Once per object.
  void InitializeCache(int32_t session_id, const std::string& container_id, Variant& cache_key);
  // Merges a post: fields of the post get their joined values, rows of the
  // same form that the post lacks are cleared, forced elements the post
  // lacks are cleared or added empty.  Saves; returns the empty text.
  std::string UpdateCache(const PostedForm& form, const Variant& forced_elements = Variant());
  void ReleaseCache();
  // The arguments are not used: the file this object's InitializeCache
  // named is deleted (when it exists) after the table is released.
  void DeleteCache(int32_t session_id, const std::string& container_id,
                   const std::string& cache_key);
  // The field's value without leading and trailing blanks; the empty text
  // when the field has no row or no cache is loaded.
  std::string GetValueFromCache(const std::string& name);
  // Sets the values of the named fields that have rows (a Null value is the
  // empty text); adds no row; saves when a row changed.
  void UpdateValueInCache(const SafeArray& names, const SafeArray& values);
  bool CheckIfAtleastOneFieldExists(const SafeArray& names);
  // Booleans indexed 0 to the names' upper index (elements below their
  // lower index stay Empty), or Empty when no cache is loaded or it is empty.
  Variant CheckIfFieldExists(const SafeArray& names);
  // Deletes every file of the cache folder last modified before yesterday.
  void DeleteCacheGarbage();

 private:
  enum class State { Created, Loaded, Released };
  template <class Body>
  auto Guarded(const char* name, Body&& body);
  CacheTable& RequireTable();
  CacheTable* LoadedRows();  // the table when loaded and not empty
  std::string GetCachePath();
  std::string GetCacheFileName(int32_t session_id, const std::string& container_id,
                               const std::string& key, const std::string& folder);
  void SaveCache();

  State state_ = State::Created;
  std::optional<CacheTable> table_;
  std::string cache_file_;
};

}  // namespace talvo::utility
