/*
 * Reads the XML configuration file named by SetConfigurationPath, else TALVO_CONFIG, else
 * talvo.xml, into an immutable SiteConfiguration that is cached by path and modification time. A
 * Configuration component holds one such file and any site files added with LoadSiteFile. Lookups
 * try the selected application's entries first, then the file's top level, then the site files in
 * the order they were loaded. SetApplication chooses the application, and only a key present in
 * the file is accepted. Relative paths inside a file are resolved against that file's own folder.
 */
#include "foundation/framework/configuration.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <pugixml.hpp>

#include "foundation/errors/failure.h"
#include "foundation/framework/paths.h"
#include "foundation/values/dictionary.h"

namespace talvo::framework {
namespace fs = std::filesystem;

// Failure number of a configuration that cannot be read (file missing,
// malformed XML, unknown connection name).
constexpr int32_t kConfigurationError = err::kUserErrorBase + 0x300;

// A parsed configuration or site file.  Immutable once loaded, so instances
// on every thread can share it.
class SiteConfiguration {
 public:
  using Section = std::map<std::string, std::string>;
  // One application's own connections and sections, which override the top-level ones, and its
  // sites as (id, resolved configDir) pairs in file order.
  struct Application {
    std::map<std::string, std::string> connections;
    std::map<std::string, Section> sections;
    std::vector<std::pair<std::string, std::string>> sites;  // id, configDir
  };

  // Absolute and lexically normalised; `folder` is its parent, against which every relative path
  // in the file is resolved.
  std::string path;
  std::string folder;
  std::string install_dir;
  std::string log_file;
  std::map<std::string, std::string> connections;
  std::map<std::string, Section> sections;
  // Keyed by the key attribute. A second <application> with the same key merges into the same
  // entry: same-named connections and values are overwritten, and sites are appended.
  std::map<std::string, Application> applications;

  static std::shared_ptr<const SiteConfiguration> Load(const std::string& path);

 private:
  static void ReadSections(const pugi::xml_node& parent, std::map<std::string, Section>& into);
  static void ReadConnections(const pugi::xml_node& parent, const std::string& folder,
                              std::map<std::string, std::string>& into);
};

namespace {

std::mutex& PathMutex() {
  static std::mutex mutex;
  return mutex;
}
// Set by SetConfigurationPath and read by ConfigurationPath, each under PathMutex; empty means no
// explicit path.
std::string& ExplicitPath() {
  static std::string path;
  return path;
}

[[noreturn]] void ConfigurationFailure(const std::string& text) {
  throw Failure(kConfigurationError, "Merex.Configuration", text);
}

// A "sqlite:" connection text with a relative path is made absolute against
// the folder of the file that names it, so that the program finds the same
// database whatever its working folder.
std::string ResolveConnection(const std::string& text, const std::string& folder) {
  // Only "sqlite:" texts are changed. For example, "sqlite:data/x.db" named in a file in /etc/app
  // becomes "sqlite:" plus ResolvePath("data/x.db", "/etc/app"). An empty file or ":memory:" is
  // kept as written.
  const std::string prefix = "sqlite:";
  if (text.rfind(prefix, 0) != 0) return text;
  std::string file = text.substr(prefix.size());
  if (file.empty() || file == ":memory:") return text;
  return prefix + ResolvePath(file, folder);
}

// Parsed files are cached by path and modification time: components are
// created per call, the file is read once.
std::shared_ptr<const SiteConfiguration> CachedLoad(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string,
                  std::pair<fs::file_time_type, std::shared_ptr<const SiteConfiguration>>>
      cache;
  std::error_code ec;
  // The stamp is read before the cache is consulted, so a file that has become unreadable fails
  // even if a parsed copy is cached.
  fs::file_time_type stamp = fs::last_write_time(path, ec);
  if (ec)
    ConfigurationFailure("The configuration file '" + path + "' does not exist or cannot be read");
  std::lock_guard<std::mutex> lock(mutex);
  auto found = cache.find(path);
  // A hit needs an equal modification time; a changed file is parsed again and replaces the entry,
  // while Configurations already holding the old copy keep it.
  if (found != cache.end() && found->second.first == stamp) return found->second.second;
  // Parsing happens while the cache lock is held, so concurrent first loads are serialised and the
  // file is parsed once.
  auto loaded = SiteConfiguration::Load(path);
  cache[path] = {stamp, loaded};
  return loaded;
}

// `path` with every symbolic link and ".." resolved (as far as it exists);
// empty when it cannot be resolved.
fs::path Resolved(const std::string& path) {
  std::error_code ec;
  // weakly_canonical resolves links and ".." in the part of the path that exists and normalises
  // the rest; any error gives an empty path, which Inside treats as outside.
  fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec) return {};
  // "/a/b/" resolves with an empty last element; dropping it makes the folder compare element by
  // element like "/a/b".
  if (resolved.filename().empty()) resolved = resolved.parent_path();  // a trailing "/"
  return resolved;
}

// Whether `file` lies inside `folder` (both resolved): every element of the
// folder starts the file's path.
bool Inside(const fs::path& file, const fs::path& folder) {
  if (folder.empty()) return false;
  // For folder /a/b: /a/b/c.xml matches every folder element and has one left, so it is inside.
  // /a/b itself has none left, so it is not. /a/bc differs at "bc", so it is not.
  auto [in_folder, in_file] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return in_folder == folder.end() && in_file != file.end();
}

}  // namespace

void SetConfigurationPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(PathMutex());
  ExplicitPath() = path;
}

// An explicit path wins over TALVO_CONFIG, and an empty variable counts as unset.
std::string ConfigurationPath() {
  {
    std::lock_guard<std::mutex> lock(PathMutex());
    if (!ExplicitPath().empty()) return ExplicitPath();
  }
  if (const char* env = std::getenv("TALVO_CONFIG"); env && *env) return env;
  return "talvo.xml";
}

void SiteConfiguration::ReadSections(const pugi::xml_node& parent,
                                     std::map<std::string, Section>& into) {
  for (pugi::xml_node section : parent.children("section")) {
    // operator[] creates the section even when it has no values; sections of the same name merge,
    // and a later key overwrites an earlier one.
    Section& values = into[section.attribute("name").as_string()];
    for (pugi::xml_node value : section.children("value")) {
      values[value.attribute("key").as_string()] = value.text().as_string();
    }
  }
}

void SiteConfiguration::ReadConnections(const pugi::xml_node& parent, const std::string& folder,
                                        std::map<std::string, std::string>& into) {
  for (pugi::xml_node connection : parent.children("connection")) {
    // A connection name given twice keeps the later text.
    into[connection.attribute("name").as_string()] =
        ResolveConnection(connection.text().as_string(), folder);
  }
}

std::shared_ptr<const SiteConfiguration> SiteConfiguration::Load(const std::string& path) {
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_file(path.c_str());
  if (!parsed) {
    // A missing or unreadable file gets its own message; any other parse error reports pugixml's
    // description and the byte offset.
    if (parsed.status == pugi::status_file_not_found || parsed.status == pugi::status_io_error) {
      ConfigurationFailure("The configuration file '" + path +
                           "' does not exist or cannot be read");
    }
    ConfigurationFailure("The configuration file '" + path + "' is malformed: " +
                         parsed.description() + " at offset " + std::to_string(parsed.offset));
  }
  pugi::xml_node root = document.document_element();
  auto site = std::make_shared<SiteConfiguration>();
  // A relative path is made absolute against the working folder at load time, so later changes of
  // folder do not move it.
  site->path = fs::absolute(path).lexically_normal().string();
  site->folder = fs::path(site->path).parent_path().string();
  std::string install = root.child_value("installDir");
  // Without <installDir> the install folder is the configuration's own folder.
  site->install_dir = install.empty() ? site->folder : ResolvePath(install, site->folder);
  if (pugi::xml_node log = root.child("log")) {
    std::string file = log.attribute("file").as_string();
    // Without a non-empty file attribute on <log>, log_file stays empty.
    if (!file.empty()) site->log_file = ResolvePath(file, site->folder);
  }
  ReadConnections(root, site->folder, site->connections);
  ReadSections(root, site->sections);
  for (pugi::xml_node node : root.children("application")) {
    std::string key = node.attribute("key").as_string();
    // One keyless <application> makes the whole file fail to load.
    if (key.empty()) {
      ConfigurationFailure("The configuration file '" + path +
                           "' is malformed: an <application> has no key");
    }
    Application& application = site->applications[key];
    ReadConnections(node, site->folder, application.connections);
    ReadSections(node, application.sections);
    for (pugi::xml_node entry : node.children("site")) {
      // A site without configDir resolves the empty text against the folder.
      application.sites.emplace_back(
          entry.attribute("id").as_string(),
          ResolvePath(entry.attribute("configDir").as_string(), site->folder));
    }
  }
  return site;
}

// A site of GetSites: an object with the text property ConfigDir.
class SiteEntry : public Object {
 public:
  explicit SiteEntry(std::string config_dir) : config_dir_(std::move(config_dir)) {}
  std::string ClassName() const override { return "Merex.Site"; }
  const MethodTable& Methods() const override {
    static const MethodTable table = [] {
      MethodTable t;
      t.Add<SiteEntry>("ConfigDir", 0, {},
                       [](SiteEntry& self, Arguments&) { return Variant(self.config_dir_); });
      return t;
    }();
    return table;
  }

 private:
  std::string config_dir_;
};

// Loading happens in the constructor, so creating the component fails when the configuration
// cannot be read.
Configuration::Configuration() : site_(CachedLoad(ConfigurationPath())) {}

bool Configuration::HasApplication(const std::string& key) const {
  return site_->applications.count(key) != 0;
}

// The flags argument is accepted and ignored.
void Configuration::SetApplication(const std::string& key, int32_t) {
  if (!HasApplication(key)) {
    ConfigurationFailure("The application '" + key + "' is not configured in '" + site_->path +
                         "'");
  }
  application_ = key;
}

// Application connections shadow top-level ones of the same name. at() finds the entry because
// application_ is set only after HasApplication succeeded on this same immutable site_.
std::string Configuration::GetConnectionString(const std::string& name) const {
  if (!application_.empty()) {
    const auto& connections = site_->applications.at(application_).connections;
    if (auto found = connections.find(name); found != connections.end()) return found->second;
  }
  if (auto found = site_->connections.find(name); found != site_->connections.end()) {
    return found->second;
  }
  // ConfigurationFailure never returns, so no value is returned after it.
  ConfigurationFailure("No connection named '" + name + "' is configured in '" + site_->path + "'");
}

Variant Configuration::GetValue(const std::string& section, const std::string& key) const {
  auto lookup =
      [&](const std::map<std::string, SiteConfiguration::Section>& sections) -> const std::string* {
    auto found_section = sections.find(section);
    if (found_section == sections.end()) return nullptr;
    auto found = found_section->second.find(key);
    return found == found_section->second.end() ? nullptr : &found->second;
  };
  if (!application_.empty()) {
    if (auto* value = lookup(site_->applications.at(application_).sections)) return Variant(*value);
  }
  if (auto* value = lookup(site_->sections)) return Variant(*value);
  // Site files are searched in load order, so the first file loaded that has the key wins.
  for (const auto& file : site_files_) {
    if (auto* value = lookup(file->sections)) return Variant(*value);
  }
  return Variant();
}

// Collects the keys from the same sources in the same order as GetValue, each key once, at its
// first occurrence; within one source the keys come in map (sorted) order.
std::vector<std::string> Configuration::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  auto collect = [&](const std::map<std::string, SiteConfiguration::Section>& sections) {
    auto found = sections.find(section);
    if (found == sections.end()) return;
    for (const auto& [key, value] : found->second) {
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
  };
  if (!application_.empty()) collect(site_->applications.at(application_).sections);
  collect(site_->sections);
  for (const auto& file : site_files_) collect(file->sections);
  return keys;
}

// Uses the `application` argument, not the selected application; an unknown key gives an empty
// Dictionary.
DictionaryPtr Configuration::GetSites(const std::string& application) const {
  auto sites = Dictionary::Create();
  auto found = site_->applications.find(application);
  if (found == site_->applications.end()) return sites;
  for (const auto& [id, config_dir] : found->second.sites) {
    sites->Add(Variant(id), Variant(std::make_shared<SiteEntry>(config_dir)));
  }
  return sites;
}

// Site files are read only from the folder of the configuration and the
// folders of its sites: the path comes from callers, and reading (or only
// trying to parse) any other file would tell them about files that are none
// of their business.  Links and ".." are resolved before the check, and the
// answer for a path outside does not depend on whether it exists.
void Configuration::LoadSiteFile(const std::string& path) {
  // The allowed folders are the configuration's folder and every configDir of every application,
  // whichever application is selected.
  const fs::path file = Resolved(NativePath(path));
  std::vector<std::string> folders{site_->folder};
  for (const auto& [key, application] : site_->applications) {
    for (const auto& [id, config_dir] : application.sites) folders.push_back(config_dir);
  }
  const bool inside =
      !file.empty() && std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        return Inside(file, Resolved(folder));
      });
  // Same message whether or not the path exists, since a path outside is never opened.
  if (!inside) {
    ConfigurationFailure("The site file '" + path +
                         "' is not in the folder of the configuration or of one of its sites");
  }
  // Goes through the same cache, so a malformed site file raises kConfigurationError here.
  site_files_.push_back(CachedLoad(file.string()));
}

std::string Configuration::GetInstallDir() const {
  return site_->install_dir;
}
std::string Configuration::LogFile() const {
  return site_->log_file;
}

const MethodTable& Configuration::Methods() const {
  return Table();
}

// Built once in a function-local static and shared by every Configuration.
const MethodTable& Configuration::Table() {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Configuration>("HasApplication", 1, {"key"}, [](Configuration& self, Arguments& a) {
      return Variant(self.HasApplication(a[0].ToString()));
    });
    // Declared with one required argument and two names, so flags is optional; a missing flags
    // becomes 0.
    t.Add<Configuration>(
        "SetApplication", 1, {"key", "flags"}, [](Configuration& self, Arguments& a) {
          self.SetApplication(a[0].ToString(), a[1].IsMissing() ? 0 : a[1].ToLong());
          return Variant();
        });
    t.Add<Configuration>("GetConnectionString", 1, {"name"}, [](Configuration& self, Arguments& a) {
      return Variant(self.GetConnectionString(a[0].ToString()));
    });
    t.Add<Configuration>("GetValue", 2, {"section", "key"}, [](Configuration& self, Arguments& a) {
      return self.GetValue(a[0].ToString(), a[1].ToString());
    });
    t.Add<Configuration>("GetSites", 1, {"application"}, [](Configuration& self, Arguments& a) {
      return Variant(self.GetSites(a[0].ToString()));
    });
    t.Add<Configuration>("LoadSiteFile", 1, {"path"}, [](Configuration& self, Arguments& a) {
      self.LoadSiteFile(a[0].ToString());
      return Variant();
    });
    t.Add<Configuration>("GetInstallDir", 0, {}, [](Configuration& self, Arguments&) {
      return Variant(self.GetInstallDir());
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
