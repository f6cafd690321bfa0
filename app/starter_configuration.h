// The starter site configuration `talvo init` writes when there is none:
// an embedded SQLite database beside the configuration file.
#pragma once

#include <string>

namespace talvo::app {

struct StarterFiles {
  std::string configuration;  // the talvo.xml written
  std::string site_file;      // site/siteConfiguration.xml (kept when it exists)
  std::string database;       // the SQLite file, or the connection text without its password
  std::string log_file;
};

constexpr const char* kStarterConnection = "sqlite:talvo.db";

// Writes the configuration at `path` (its folder is created when missing):
// connection "Ledra" (and "MerexCommon") = `connection_text`, the
// application "Norde" with the CONNECTIONS timeouts, site 1 in the folder
// "site" with its siteConfiguration.xml, and the log file "talvo.log".
// A configuration whose connection text is not SQLite's (it may hold a
// password) is readable by its owner only.  Fails when a file cannot be
// written.
StarterFiles WriteStarterConfiguration(const std::string& path,
                                       const std::string& connection_text = kStarterConnection);

}  // namespace talvo::app
