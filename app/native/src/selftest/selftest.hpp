#pragma once
// The self-test hook: an outside harness starts the program with LV_SELFTEST naming a report file;
// the front end runs its checks and hands in one JSON report, which is written there before the
// program exits with 0 (the report's "ok" is true) or 1. A watchdog writes a timeout report and ends
// the process with 2 when no report came in time.

#include <chrono>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "lv_base/io_error.hpp"

namespace lv_shell {
class Shell;
}

namespace lv_app_lib::selftest {

inline constexpr std::chrono::seconds report_deadline{90};

// The report path: LV_SELFTEST when set and not empty, read afresh on every call.
std::optional<std::string> report_path();

// Under self-test, starts the detached watchdog that ends the process after `deadline` unless a
// report was handed in by then.
void start_watchdog(std::chrono::milliseconds deadline = report_deadline);

// Under self-test, shows the "main" window and gives it the focus.
void focus_main_window(lv_shell::Shell& shell);

// The report as written: two-space indentation, object members sorted by key at every depth, UTF-8,
// no final line feed.
std::string report_text(const nlohmann::ordered_json& report);

// 0 when `report` is an object whose "ok" is the boolean true, else 1.
int exit_status_of(const nlohmann::ordered_json& report);

// Writes the report (missing folders created), replacing the file's content.
std::expected<void, lv_base::IoError> write_report(const std::filesystem::path& path,
                                                   const nlohmann::ordered_json& report);

// Marks the report as handed in, so that the watchdog stands down. True on the first call only.
bool mark_reported();

}  // namespace lv_app_lib::selftest
