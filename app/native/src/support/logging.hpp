#pragma once
// The process-wide logger: records of the program's own code (the default logger, target
// "lv_app_lib"), of named targets ("lv_app_lib::support", "ui") and of the libraries that log through
// GLib, each kept or dropped by the program's level filter before its message is formatted.

#include <spdlog/logger.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "support/level_filter.hpp"
#include "lv_shell/library_logs.hpp"
#include "support/log_folder.hpp"

namespace lv_app_lib::support {

inline constexpr std::string_view own_target = "lv_app_lib";
inline constexpr std::string_view support_target = "lv_app_lib::support";
inline constexpr std::string_view ui_target = "ui";

// Sends every record to `sink`, filtered by `filter`, from now on.
void install_logging(std::shared_ptr<spdlog::sinks::sink> sink, const LevelFilter& filter);

// The logger of `target`, made on first use with the filter's level for it.
std::shared_ptr<spdlog::logger> logger_for(std::string_view target);

// Hands one record of a library that logs through GLib to the logger "glib::<domain>".
void log_library_record(const lv_shell::LibraryRecord& record);

// Start-up, before the shell: opens the log folder under the state folder (or goes on with standard
// output alone), remembers it as the log folder of the run, routes the libraries' messages into the
// log and installs the crash handlers.
void start_logging();

// Writes one moment of the launch trace, in milliseconds since the process started.
void write_launch_moment(std::string_view stage, double ms_since_start);

// The setup hook's first step: "no log folder: {}" when the run has none, then the start-up line.
void log_start_up();

}  // namespace lv_app_lib::support
