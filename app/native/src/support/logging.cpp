/*
 * Keeps one spdlog logger per target, created on demand and cached in a process-wide table under a
 * mutex. start_logging builds the sink, installs it, then connects the library log route and the
 * crash handlers. log_start_up has to run after it, because it reports the folder failure that
 * start_logging stored before its sink was in place.
 */
#include "support/logging.hpp"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "lv_shell/config.hpp"
#include "lv_shell/library_logs.hpp"
#include "lv_shell/paths.hpp"
#include "support/crash_handler.hpp"
#include "support/log_sink.hpp"
#include "support/system_info.hpp"

namespace lv_app_lib::support {
namespace {

struct Loggers {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::sink> sink;
  // Borrowed, not owned: the filter given to install_logging must stay alive as long as new
  // loggers can be made.
  const LevelFilter* filter = nullptr;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> by_target;
};

Loggers& loggers() {
  static Loggers* all = new Loggers;  // outlives every thread that may still log at exit
  return *all;
}

// The caller holds all.mutex and has set sink and filter. The level is fixed here, when the logger
// is made, not looked up for each record.
std::shared_ptr<spdlog::logger> make_logger(Loggers& all, std::string_view target) {
  auto logger = std::make_shared<spdlog::logger>(std::string(target), all.sink);
  logger->set_level(all.filter->level_for(target));
  all.by_target.emplace(std::string(target), logger);
  return logger;
}

spdlog::level::level_enum level_of(lv_shell::LibrarySeverity severity) {
  switch (severity) {
    case lv_shell::LibrarySeverity::error: return spdlog::level::err;
    case lv_shell::LibrarySeverity::warning: return spdlog::level::warn;
    case lv_shell::LibrarySeverity::info: return spdlog::level::info;
    case lv_shell::LibrarySeverity::debug: return spdlog::level::debug;
  }
  return spdlog::level::debug;
}

// Why the run has no log folder; empty when it has one. Written by start_logging before any other
// thread runs.
std::string no_log_folder;

}  // namespace

void install_logging(std::shared_ptr<spdlog::sinks::sink> sink, const LevelFilter& filter) {
  Loggers& all = loggers();
  std::lock_guard lock(all.mutex);
  all.sink = std::move(sink);
  all.filter = &filter;
  // Cached loggers hold the previous sink and levels, so they are dropped. A logger already handed
  // out keeps its old ones.
  all.by_target.clear();
  spdlog::set_default_logger(make_logger(all, own_target));
}

std::shared_ptr<spdlog::logger> logger_for(std::string_view target) {
  Loggers& all = loggers();
  std::lock_guard lock(all.mutex);
  if (auto found = all.by_target.find(target); found != all.by_target.end()) return found->second;
  // Before install_logging there is no sink to bind, so spdlog's default logger serves and is not
  // cached; the target can still get its own logger on a later call.
  if (!all.sink) return spdlog::default_logger();
  return make_logger(all, target);
}

void log_library_record(const lv_shell::LibraryRecord& record) {
  std::string target(library_target);
  if (!record.domain.empty()) target.append("::").append(record.domain);
  // The message goes in as an argument, so braces inside it are not read as format fields.
  logger_for(target)->log(level_of(record.severity), "{}", record.message);
}

void write_launch_moment(std::string_view stage, double ms_since_start) {
  logger_for(support_target)->info("launch: {} at {:.1f} ms", stage, ms_since_start);
}

void start_logging() {
  auto path = lv_shell::resolve_app_dir(lv_shell::AppDir::log, lv_shell::identity().identifier);
  std::unique_ptr<CappedFile> file;
  if (!path) {
    no_log_folder = path.error().message;
  } else if (auto folder = open_private_folder(*path); !folder) {
    no_log_folder = folder.error().message;
  } else {
    // Must come before the next line, which takes the descriptor from log_dir().
    remember_log_dir({*path, *folder});
    file = std::make_unique<CappedFile>(log_dir()->fd, log_file_name);
  }
  install_logging(std::make_shared<LogSink>(std::move(file), STDOUT_FILENO), program_filter());
  lv_shell::route_library_logs(&log_library_record);
  install_crash_handlers(log_dir(), crash_header());
}

void log_start_up() {
  auto support = logger_for(support_target);
  if (!no_log_folder.empty()) support->warn("no log folder: {}", no_log_folder);
  // Spares the call to system_description when the level would drop the line.
  if (support->should_log(spdlog::level::info)) {
    support->info("Lorvane {} starting on {} ({})", lv_shell::identity().version,
                  system_description(), architecture_name);
  }
}

}  // namespace lv_app_lib::support
