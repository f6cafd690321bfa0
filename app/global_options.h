// Options every sub-command accepts.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace talvo::app {

struct GlobalOptions {
  std::string config;  // --config FILE; empty: TALVO_CONFIG, else ./talvo.xml
  std::string today;   // --today "YYYY-MM-DD[ HH:MM:SS]"; empty: the system clock
};

void AddGlobalOptions(CLI::App& app, GlobalOptions& options);

// Points the configuration at the chosen file and fixes the clock.  Fails
// with a usage failure for a date it cannot read.
void ApplyGlobalOptions(const GlobalOptions& options);

}  // namespace talvo::app
