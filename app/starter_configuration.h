// The starter site configuration `talvo init` writes when there is none:
// an embedded SQLite database beside the configuration file.
#pragma once

#include <string>

namespace talvo::app {

struct StarterFiles {
  std::string configuration;  // the talvo.xml written
  std::string site_file;      // site/siteConfiguration.xml (kept when it exists)
  std::string database;       // the SQLite file the connection names
  std::string log_file;
};

// Writes the configuration at `path` (its folder is created when missing):
// connection "Ledra" (and "MerexCommon") = "sqlite:talvo.db", the
// application "Norde" with the CONNECTIONS timeouts, site 1 in the folder
// "site" with its siteConfiguration.xml, and the log file "talvo.log".
// Fails when a file cannot be written.
StarterFiles WriteStarterConfiguration(const std::string& path);

}  // namespace talvo::app
