/*
 * Writes the error log: WriteEntry builds one compact JSON line and passes it to the logger for
 * the log file the configuration names, which LogTarget reads again for every entry. LoggerFor
 * caches one logger per target, so repeated entries to the same file reuse its sink. The
 * process-wide flag set by LogToStandardErrorWithoutConfiguration decides whether entries are
 * dropped when no configuration file exists.
 */
#include "foundation/framework/log.h"

#include <atomic>
#include <filesystem>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "foundation/framework/configuration.h"

namespace talvo::framework {
namespace {

// One logger per target file for the life of the process; spdlog's _mt
// sinks serialise writers from several threads.
std::shared_ptr<spdlog::logger> LoggerFor(const std::string& file) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<spdlog::logger>> loggers;
  std::lock_guard<std::mutex> lock(mutex);
  // operator[] inserts an empty pointer for a new target, which the branch below fills; the empty
  // key stands for standard error.
  auto& logger = loggers[file];
  if (!logger) {
    spdlog::sink_ptr sink;
    if (file.empty()) {
      sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    } else {
      sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file);
    }
    logger = std::make_shared<spdlog::logger>("talvo:" + file, sink);
    logger->set_pattern("%v");  // the entry carries its own time stamp
    // Flushing after every info entry puts each line in the file as soon as it is written.
    logger->flush_on(spdlog::level::info);
  }
  return logger;
}

// On by default, so the guard in WriteEntry never drops an entry unless a caller turns this off.
std::atomic<bool> log_without_configuration{true};

std::string LogTarget() {
  try {
    Configuration configuration;
    return configuration.LogFile();
  } catch (...) {
    return std::string();
  }
}

}  // namespace

void LogToStandardErrorWithoutConfiguration(bool on) {
  log_without_configuration = on;
}

void Log::WriteEntry(const std::string& source, const std::string& message, const Variant& number,
                     const Variant& extra) {
  if (!log_without_configuration && !std::filesystem::exists(ConfigurationPath())) return;
  nlohmann::json entry;
  entry["time"] = Clock::Now().ToIso();
  entry["source"] = source;
  // A number that is not numeric is logged as 0.
  entry["number"] = number.IsNumber() ? number.ToLong() : 0;
  entry["message"] = message;
  // dump(-1) keeps the entry on one line, and the replace handler substitutes invalid UTF-8
  // instead of letting dump throw.
  LoggerFor(LogTarget())
      ->info(entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

const MethodTable& Log::Methods() const {
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<Log>("WriteEntry", 2, {"source", "message", "number", "extra"},
               [](Log& self, Arguments& a) {
                 self.WriteEntry(a[0].ToString(), a[1].ToString(), a[2], a[3]);
                 return Variant();
               });
    return t;
  }();
  return table;
}

}  // namespace talvo::framework
