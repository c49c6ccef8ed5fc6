#pragma once
// The form of one log record in the log file and on standard output:
// "[2026-12-16][15:04:07][target][LEVEL] message" and a line feed, stamped in UTC.

#include <spdlog/common.h>

#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

namespace lv_app_lib::support {

// "[YYYY-MM-DD][HH:MM:SS]" for `seconds` since the epoch, in UTC. Touches no lock and allocates
// nothing, so the crash handlers stamp their line with it too.
using Stamp = std::array<char, 22>;
Stamp utc_stamp(std::time_t seconds);

// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE"; a critical record counts as an error.
std::string_view level_name(spdlog::level::level_enum level);

std::string log_line(std::chrono::system_clock::time_point when, std::string_view target,
                     spdlog::level::level_enum level, std::string_view message);

}  // namespace lv_app_lib::support
