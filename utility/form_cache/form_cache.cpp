/*
 * Keeps a page's form fields between requests in a per-session XML file below the installation
 * folder. InitializeCache must come first: it picks or reuses a key, loads or starts the table,
 * and moves the object from Created to Loaded. UpdateCache merges a posted form into the table and
 * saves it, and the read and update methods work on the loaded rows. A failure in any Guarded
 * method drops the table and marks the object Released, and InitializeCache accepts only Created.
 * File existence, folder creation and deletion go through the TalvoUtility.FileSystem component.
 */
#include "utility/form_cache/form_cache.h"

#include <filesystem>
#include <map>

#include "foundation/components/component_host.h"
#include "foundation/errors/failure.h"
#include "foundation/values/text.h"
#include "utility/file_system/checked_path.h"
#include "utility/file_system/file_times.h"
#include "utility/form_cache/cache_names.h"

namespace talvo::utility {
namespace fs = std::filesystem;

namespace {

constexpr int32_t kCacheState = err::kInvalidProcedureCall;

// Goes through the FileSystem component by name, so CheckedPath checks the path there and a
// refused path fails.
bool FileExists(const std::string& path) {
  return CallByName(GetComponent("TalvoUtility.FileSystem"), "CheckIfFileExists", {Variant(path)})
      .ToBool();
}

// The post as upper-cased field name to its values joined by ", ", in the
// post's order.
struct MergedPost {
  std::vector<std::pair<std::string, std::string>> fields;
  // Maps each name to its position in fields, for the merge in UpdateCache.
  std::map<std::string, size_t> index;
  std::string form_name;

  void Add(std::string name, std::string value) {
    // The first value for a name wins; later duplicates, including forced names that were also
    // posted, are dropped.
    if (index.count(name)) return;
    index.emplace(name, fields.size());
    fields.emplace_back(std::move(name), std::move(value));
  }
};

MergedPost MergePost(const PostedForm& form, const Variant& forced_elements) {
  MergedPost post;
  for (const auto& field : form.fields()) {
    std::string joined;
    for (size_t i = 0; i < field->values().size(); ++i) {
      // Values are joined in order: "red" and "blue" give "red, blue", and a field with no values
      // gives "".
      joined += (i == 0 ? "" : ", ") + field->values()[i];
    }
    std::string name = UpperCase(field->name());
    // The HTMLFORMNAME field is also kept as an ordinary row by the Add below.
    if (name == "HTMLFORMNAME") post.form_name = UpperCase(joined);
    post.Add(std::move(name), std::move(joined));
  }
  if (!forced_elements.IsMissing() && !forced_elements.IsEmpty()) {
    const SafeArray& forced = forced_elements.AsArray();
    // Forced names the post lacks enter with an empty value, so they clear a cached row of that
    // name whatever form added it.
    for (int32_t i : forced.Indexes()) post.Add(UpperCase(forced.At(i).ToString()), "");
  }
  return post;
}

}  // namespace

// Every method's failure drops the table before it is reported, so that
// no later call works on a cache that is half merged.
template <class Body>
auto FormCache::Guarded(const char* name, Body&& body) {
  return Guard(std::string("TalvoUtility.FormCache.") + name, [&] {
    try {
      return body();
    } catch (...) {
      table_.reset();
      state_ = State::Released;
      throw;
    }
  });
}

CacheTable& FormCache::RequireTable() {
  if (!table_) Raise(kCacheState, "The form cache is not loaded: call InitializeCache first");
  return *table_;
}

CacheTable* FormCache::LoadedRows() {
  // A loaded but empty table counts as none, so the read methods answer as if nothing were cached.
  return table_ && !table_->empty() ? &*table_ : nullptr;
}

void FormCache::InitializeCache(int32_t session_id, const std::string& container_id,
                                Variant& cache_key) {
  Guarded("InitializeCache", [&] {
    // One initialisation per object: a second call, or a call after a failure or after
    // ReleaseCache, is refused.
    if (state_ != State::Created) {
      Raise(kCacheState, "The form cache of this object was already initialised");
    }
    CheckContainerId(container_id);
    const std::string given =
        cache_key.IsEmpty() || cache_key.IsMissing() ? std::string() : cache_key.ToString();
    const std::string folder = GetCachePath();
    std::string key = IsCacheKey(given) ? given : std::string();
    if (!key.empty() && !FileExists(GetCacheFileName(session_id, container_id, key, folder))) {
      key.clear();  // gone, deleted or from an earlier day: start afresh
    }
    if (key.empty()) {
      key = NewCacheKey(Clock::Now());
      // A new cache starts empty and writes no file until its first save. A key handed back before
      // any UpdateCache therefore finds no file and is replaced.
      table_.emplace();
      ObjectPtr file_system = GetComponent("TalvoUtility.FileSystem");
      if (!CallByName(file_system, "CheckIfFolderExists", {Variant(folder)}).ToBool()) {
        CallByName(file_system, "CreateFolder", {Variant(folder)});
      }
      cache_file_ = GetCacheFileName(session_id, container_id, key, folder);
    } else {
      cache_file_ = GetCacheFileName(session_id, container_id, key, folder);
      table_ = LoadCacheTable(cache_file_);
    }
    state_ = State::Loaded;
    // Written back through the by-reference argument so the page can return it on its next
    // request.
    cache_key = Variant(key);
  });
}

std::string FormCache::UpdateCache(const PostedForm& form, const Variant& forced_elements) {
  return Guarded("UpdateCache", [&] {
    CacheTable& table = RequireTable();
    MergedPost post = MergePost(form, forced_elements);
    // merged[i] marks a post field that landed on an existing row; the rest are appended
    // afterwards.
    std::vector<bool> merged(post.fields.size(), false);
    for (CacheRow& row : table.rows()) {
      auto found = post.index.find(row.name);
      if (found != post.index.end()) {
        row.value = post.fields[found->second].second;
        merged[found->second] = true;
      } else if (row.form == post.form_name) {
        row.value.clear();  // a field of this form the post lacks: an unticked box
      }
    }
    for (size_t i = 0; i < post.fields.size(); ++i) {
      if (!merged[i])
        table.Add(CacheRow{post.fields[i].first, post.fields[i].second, post.form_name});
    }
    SaveCache();
    return std::string();
  });
}

void FormCache::ReleaseCache() {
  Guard("TalvoUtility.FormCache.ReleaseCache", [&] {
    table_.reset();
    // A Created object stays Created, so InitializeCache may still follow.
    if (state_ == State::Loaded) state_ = State::Released;
  });
}

// The parameters are unused: it deletes the file InitializeCache chose, and does nothing when none
// was chosen or the file is already gone.
void FormCache::DeleteCache(int32_t, const std::string&, const std::string&) {
  Guarded("DeleteCache", [&] {
    ReleaseCache();
    if (!cache_file_.empty() && FileExists(cache_file_)) {
      CallByName(GetComponent("TalvoUtility.FileSystem"), "DeleteFile", {Variant(cache_file_)});
    }
  });
}

std::string FormCache::GetValueFromCache(const std::string& name) {
  return Guarded("GetValueFromCache", [&] {
    CacheTable* table = LoadedRows();
    CacheRow* row = table ? table->Find(name) : nullptr;
    // Leading and trailing spaces are trimmed; an unknown name or no rows gives "".
    return row ? std::string(TrimSpaces(row->value)) : std::string();
  });
}

void FormCache::UpdateValueInCache(const SafeArray& names, const SafeArray& values) {
  Guarded("UpdateValueInCache", [&] {
    CacheTable* table = LoadedRows();
    if (!table) return;
    bool changed = false;
    for (int32_t i : names.Indexes()) {
      CacheRow* row = table->Find(names.At(i).ToString());
      if (!row) continue;
      const Variant& value = values.At(i);
      // Names and values pair by the index of names, unknown names are skipped, and a Null value
      // stores "". The file is saved only when a row changed.
      row->value = value.IsNull() ? std::string() : value.ToString();
      changed = true;
    }
    if (changed) SaveCache();
  });
}

bool FormCache::CheckIfAtleastOneFieldExists(const SafeArray& names) {
  return Guarded("CheckIfAtleastOneFieldExists", [&] {
    CacheTable* table = LoadedRows();
    if (!table) return false;
    for (int32_t i : names.Indexes()) {
      if (table->Find(names.At(i).ToString())) return true;
    }
    return false;
  });
}

Variant FormCache::CheckIfFieldExists(const SafeArray& names) {
  return Guarded("CheckIfFieldExists", [&] {
    CacheTable* table = LoadedRows();
    if (!table) return Variant();
    // The result spans 0 to the upper bound of names, with one boolean per index; when nothing is
    // cached the result is an empty Variant.
    SafeArray found(0, names.UBound());
    for (int32_t i : names.Indexes()) {
      // Indexes below 0 have no place in the result and are left out.
      if (i >= 0) found.At(i) = Variant(table->Find(names.At(i).ToString()) != nullptr);
    }
    return Variant(std::move(found));
  });
}

void FormCache::DeleteCacheGarbage() {
  Guarded("DeleteCacheGarbage", [&] {
    const fs::path folder = CheckedPath(GetCachePath());
    // Files untouched since before yesterday began: a form left open
    // overnight survives one night.
    const double cutoff = Clock::Today().serial - 1.0;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) FileSystemFailure("Cannot list the form cache folder", folder, error);
    for (const fs::directory_entry& entry : entries) {
      // Files only: a link or a folder someone put there is left alone.
      if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
      fs::file_time_type modified = entry.last_write_time(error);
      if (error || LocalDateTime(modified).serial >= cutoff) continue;
      fs::remove(entry.path(), error);
      if (error) FileSystemFailure("Cannot delete", entry.path(), error);
    }
  });
}

std::string FormCache::GetCachePath() {
  return Guard("TalvoUtility.FormCache.GetCachePath", [&] {
    // Asked afresh on each call, so the folder follows the configuration; CacheFolder fails when
    // no installation folder is named.
    ObjectPtr configuration = GetComponent("Merex.Configuration");
    return CacheFolder(CallByName(configuration, "GetInstallDir").ToString());
  });
}

std::string FormCache::GetCacheFileName(int32_t session_id, const std::string& container_id,
                                        const std::string& key, const std::string& folder) {
  return Guard("TalvoUtility.FormCache.GetCacheFileName", [&] {
    // Today's date is taken at each call, so after midnight the same key names another file.
    return folder + CacheFileName(Clock::Today(), session_id, container_id, key);
  });
}

void FormCache::SaveCache() {
  // Checks the stored file name again before writing, and fails when no table is loaded.
  Guard("TalvoUtility.FormCache.SaveCache",
        [&] { SaveCacheTable(RequireTable(), CheckedPath(cache_file_)); });
}

const MethodTable& FormCache::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    // The key parameter is by reference so InitializeCache can write the chosen key back to the
    // caller.
    t.Add<FormCache>("InitializeCache", 3,
                     {"i_sSessionId", "i_sContainerId", ByRef("io_sCacheKey")},
                     [](FormCache& self, Arguments& a) {
                       self.InitializeCache(a[0].ToLong(), a[1].ToString(), a[2]);
                       return Variant();
                     });
    t.Add<FormCache>("UpdateCache", 1, {"i_vRequestForm", "i_aForcedElements"},
                     [](FormCache& self, Arguments& a) {
                       PostedFormPtr form = PostedForm::FromVariant(a[0]);
                       return Variant(self.UpdateCache(*form, a[1]));
                     });
    t.Add<FormCache>("ReleaseCache", 0, {}, [](FormCache& self, Arguments&) {
      self.ReleaseCache();
      return Variant();
    });
    t.Add<FormCache>("DeleteCache", 3, {"i_sSessionId", "i_sContainerId", "i_sCacheKey"},
                     [](FormCache& self, Arguments& a) {
                       self.DeleteCache(a[0].ToLong(), a[1].ToString(), a[2].ToString());
                       return Variant();
                     });
    t.Add<FormCache>("GetValueFromCache", 1, {"i_sVarName"}, [](FormCache& self, Arguments& a) {
      return Variant(self.GetValueFromCache(a[0].ToString()));
    });
    t.Add<FormCache>("UpdateValueInCache", 2, {"i_aVarName", "i_aVarValue"},
                     [](FormCache& self, Arguments& a) {
                       self.UpdateValueInCache(static_cast<Variant&>(a[0]).AsArray(),
                                               static_cast<Variant&>(a[1]).AsArray());
                       return Variant();
                     });
    t.Add<FormCache>(
        "CheckIfAtleastOneFieldExists", 1, {"i_aVarName"}, [](FormCache& self, Arguments& a) {
          return Variant(self.CheckIfAtleastOneFieldExists(static_cast<Variant&>(a[0]).AsArray()));
        });
    t.Add<FormCache>("CheckIfFieldExists", 1, {"i_aVarName"}, [](FormCache& self, Arguments& a) {
      return self.CheckIfFieldExists(static_cast<Variant&>(a[0]).AsArray());
    });
    t.Add<FormCache>("DeleteCacheGarbage", 0, {}, [](FormCache& self, Arguments&) {
      self.DeleteCacheGarbage();
      return Variant();
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::utility
