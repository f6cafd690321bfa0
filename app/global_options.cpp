/*
 * Binds the two global flags into a GlobalOptions through CLI::App, then applies them once parsing
 * has filled it in: the configuration path is set first, then the clock is fixed.
 * ApplyGlobalOptions must run after the command line is parsed.
 */
#include "app/global_options.h"

#include <CLI/CLI.hpp>

#include "app/json_codec.h"
#include "foundation/framework/configuration.h"
#include "foundation/values/date_time.h"

namespace talvo::app {

void AddGlobalOptions(CLI::App& app, GlobalOptions& options) {
  app.add_option("--config", options.config,
                 "Site configuration file (default: $TALVO_CONFIG, else ./talvo.xml)");
  app.add_option("--today", options.today,
                 "Fix today's date and time for the run: \"YYYY-MM-DD[ HH:MM:SS]\"");
}

void ApplyGlobalOptions(const GlobalOptions& options) {
  if (!options.config.empty()) framework::SetConfigurationPath(options.config);
  if (!options.today.empty()) {
    std::optional<DateTime> today = DateTime::Parse(options.today);
    if (!today) {
      // Thrown before Clock::Set, so an unreadable --today leaves the clock untouched.
      throw json::JsonDecodeError("--today: expected \"YYYY-MM-DD[ HH:MM:SS]\", got \"" +
                                  options.today + "\"");
    }
    Clock::Set(*today);
  }
}

}  // namespace talvo::app
