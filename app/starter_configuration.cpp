#include "app/starter_configuration.h"

#include <filesystem>
#include <random>

#include <pugixml.hpp>

#include "foundation/data_access/connection_text.h"
#include "foundation/errors/failure.h"

namespace talvo::app {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLogFile = "talvo.log";
constexpr const char* kSiteFolder = "site";

void AddValue(pugi::xml_node section, const char* key, const std::string& value) {
  pugi::xml_node node = section.append_child("value");
  node.append_attribute("key") = key;
  node.text() = value.c_str();
}

void AddConnection(pugi::xml_node parent, const char* name, const std::string& text) {
  pugi::xml_node node = parent.append_child("connection");
  node.append_attribute("name") = name;
  node.text() = text.c_str();
}

void AddTimeouts(pugi::xml_node section, const std::string& prefix) {
  AddValue(section, (prefix + "_CommandTimeout").c_str(), "30");
  AddValue(section, (prefix + "_ConnectionTimeout").c_str(), "15");
  AddValue(section, (prefix + "_CursorLocation").c_str(), "3");  // client-side cursors
}

void Save(const pugi::xml_document& document, const fs::path& path) {
  if (!document.save_file(path.c_str(), "  ")) {
    Raise(err::kGenericFailure, "Cannot write '" + path.string() + "'");
  }
}

// The directory's script account code: random, so that no two sites share
// a well-known secret.
std::string RandomCode() {
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string code;
  for (int i = 0; i < 32; ++i) code.push_back("0123456789abcdef"[digit(random)]);
  return code;
}

void WriteSiteFile(const fs::path& path) {
  pugi::xml_document document;
  document.append_child(pugi::node_comment)
      .set_value(
          " Site 1 of the Norde application. Add directory users as "
          "<user id=\"jdoe\" mail=\"jdoe@example.org\" localeId=\"1033\" "
          "localeNumber=\"1\" givenName=\"Jane\" familyName=\"Doe\" types=\"2\"/>. ");
  pugi::xml_node root = document.append_child("siteConfiguration");
  pugi::xml_node membership = root.append_child("section");
  membership.append_attribute("name") = "MEMBERSHIP";
  AddValue(membership, "MemScriptUser", "cn=script");
  AddValue(membership, "MemScriptCode", RandomCode());
  AddValue(membership, "LDAPRoot", "o=talvo");
  root.append_child("directory");
  Save(document, path);
  // It holds the directory account's code: readable by its owner only.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

void WriteConfigurationFile(const fs::path& path, const std::string& connection_text) {
  pugi::xml_document document;
  document.append_child(pugi::node_comment)
      .set_value(
          " Talvo Contracts site configuration, written by 'talvo init'. Relative paths "
          "are relative to this file's folder. For PostgreSQL use a connection text such "
          "as postgresql://user:password@127.0.0.1:5432/talvo ");
  pugi::xml_node root = document.append_child("talvo");
  root.append_child("log").append_attribute("file") = kLogFile;
  AddConnection(root, "Ledra", connection_text);
  pugi::xml_node norde = root.append_child("application");
  norde.append_attribute("key") = "Norde";
  AddConnection(norde, "Ledra", connection_text);
  AddConnection(norde, "MerexCommon", connection_text);
  pugi::xml_node connections = norde.append_child("section");
  connections.append_attribute("name") = "CONNECTIONS";
  AddTimeouts(connections, "LedraConnection");
  AddTimeouts(connections, "MerexCommonConnection");
  pugi::xml_node site = norde.append_child("site");
  site.append_attribute("id") = "1";
  site.append_attribute("configDir") = kSiteFolder;
  Save(document, path);
}

}  // namespace

StarterFiles WriteStarterConfiguration(const std::string& path,
                                       const std::string& connection_text) {
  fs::path configuration = fs::absolute(path).lexically_normal();
  fs::path folder = configuration.parent_path();
  fs::create_directories(folder / kSiteFolder);
  fs::path site_file = folder / kSiteFolder / "siteConfiguration.xml";
  // A site file already there may hold directory users: keep it.
  if (!fs::exists(site_file)) WriteSiteFile(site_file);
  WriteConfigurationFile(configuration, connection_text);
  db::ConnectionTarget target = db::ParseConnectionText(connection_text);
  std::string database;
  if (target.engine == db::Engine::SQLite) {
    database = (folder / target.target).lexically_normal().string() + " (SQLite)";
  } else {
    fs::permissions(configuration, fs::perms::owner_read | fs::perms::owner_write);
    database = db::RedactConnectionText(connection_text) + " (PostgreSQL)";
  }
  return StarterFiles{configuration.string(), site_file.string(), database,
                      (folder / kLogFile).string()};
}

}  // namespace talvo::app
