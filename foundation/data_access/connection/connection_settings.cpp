// GetTalvoConnection and this thread's cache of the connection settings.
#include <algorithm>
#include <string>

#include "foundation/components/component_host.h"
#include "foundation/components/guard.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/errors/error_handler.h"
#include "foundation/values/text.h"

namespace talvo {
namespace {

// The settings are read once per thread.  The cache counts as loaded only
// when all four were read and the connection text is not blank: a failure
// half-way leaves nothing cached, so the next call reads the configuration
// again instead of running the thread's life with timeouts of 0.
struct SettingsCache {
  bool loaded = false;
  db::ConnectionSettings settings;
};
thread_local SettingsCache cache;

db::ConnectionSettings ReadSettings() {
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  // The tendering product's settings win over the procurement product's.
  for (const char* application : {"Norde", "Pellam"}) {
    if (CallByName(configuration, "HasApplication", {Variant(application)}).ToBool()) {
      CallByName(configuration, "SetApplication", {Variant(application), Variant(int32_t{0})});
      break;
    }
  }
  auto value = [&](const char* key) {
    return CallByName(configuration, "GetValue", {Variant("CONNECTIONS"), Variant(key)}).ToLong();
  };
  db::ConnectionSettings settings;
  settings.text = CallByName(configuration, "GetConnectionString", {Variant("Ledra")}).ToString();
  settings.command_timeout = value("LedraConnection_CommandTimeout");
  settings.connection_timeout = value("LedraConnection_ConnectionTimeout");
  settings.cursor_location = value("LedraConnection_CursorLocation");
  const Variant cap =
      CallByName(configuration, "GetValue",
                 {Variant("CONNECTIONS"), Variant("LedraConnection_MaxConnections")});
  if (!cap.IsBlank()) settings.max_connections = std::max(cap.ToLong(), int32_t{1});
  return settings;
}

const db::ConnectionSettings& CachedSettings() {
  if (!cache.loaded) {
    db::ConnectionSettings settings = ReadSettings();
    cache.settings = std::move(settings);
    cache.loaded = !IsBlankText(cache.settings.text);
  }
  return cache.settings;
}

}  // namespace

db::ConnectionPtr GetTalvoConnection() {
  return Guard("Lib_DataAccess.GetTalvoConnection", [] {
    db::ConnectionPtr connection = db::OpenConnection(CachedSettings());
    connection->Execute("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    return connection;
  });
}

db::Engine GetTalvoEngine() {
  return Guard("Lib_DataAccess.GetTalvoEngine", [] { return db::EngineOf(CachedSettings().text); });
}

void ResetConnectionSettingsCache() {
  cache = SettingsCache{};
}

}  // namespace talvo
