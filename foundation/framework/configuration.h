// Merex.Configuration: the site configuration, read from an XML file.
//
// The file (default "talvo.xml" in the current folder; the TALVO_CONFIG
// environment variable or the program's --config option name another):
//
//   <talvo>
//     <installDir>/opt/talvo</installDir>           optional; default: the file's folder
//     <log file="talvo.log"/>                        optional; default: standard error
//     <connection name="Ledra">sqlite:talvo.db</connection>   used when no application
//     <section name="...">                                     is selected or it lacks one
//       <value key="...">...</value>
//     </section>
//     <application key="Norde">                      an installed application
//       <connection name="Ledra">postgresql://user:pw@127.0.0.1:5432/talvo</connection>
//       <section name="CONNECTIONS">
//         <value key="LedraConnection_CommandTimeout">30</value>
//       </section>
//       <site id="1" configDir="sites/main"/>
//     </application>
//   </talvo>
//
// Relative paths (sqlite: files, configDir, installDir, the log file) are
// relative to the folder of the file that names them.  GetValue looks in the
// selected application's sections, then in the top-level sections, then in
// the site files loaded with LoadSiteFile (read only from the folder of the
// file or of one of its sites); a key found nowhere gives Empty.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/components/component.h"

namespace talvo::framework {

// The configuration file used by every Merex.Configuration created from now
// on.  An empty path returns to the default (TALVO_CONFIG or ./talvo.xml).
void SetConfigurationPath(const std::string& path);
std::string ConfigurationPath();

class SiteConfiguration;  // parsed file, shared between instances

class Configuration : public Component {
 public:
  Configuration();
  // Static: readable without a configuration file, which the constructor needs.
  static const MethodTable& Table();
  const MethodTable& Methods() const override;

  bool HasApplication(const std::string& key) const;
  void SetApplication(const std::string& key, int32_t flags);
  std::string GetConnectionString(const std::string& name) const;
  Variant GetValue(const std::string& section, const std::string& key) const;
  // The keys GetValue finds in `section` (the selected application's, the
  // top-level and the loaded site files' sections), each once.
  std::vector<std::string> Keys(const std::string& section) const;
  DictionaryPtr GetSites(const std::string& application) const;
  void LoadSiteFile(const std::string& path);
  std::string GetInstallDir() const;
  // Where the log substitute writes (empty: standard error).
  std::string LogFile() const;

 private:
  std::shared_ptr<const SiteConfiguration> site_;
  std::string application_;
  std::vector<std::shared_ptr<const SiteConfiguration>> site_files_;
};

}  // namespace talvo::framework
