// The sub-commands of the talvo program.  Each adds itself to the command
// line and, when chosen, runs and leaves its exit code in `exit_code`.
#pragma once

namespace CLI {
class App;
}

namespace talvo::app {

struct GlobalOptions;

void AddCallCommand(CLI::App& app, const GlobalOptions& globals, int& exit_code);
void AddServeCommand(CLI::App& app, const GlobalOptions& globals, int& exit_code);
void AddInitCommand(CLI::App& app, const GlobalOptions& globals, int& exit_code);
void AddComponentsCommand(CLI::App& app, const GlobalOptions& globals, int& exit_code);

}  // namespace talvo::app
