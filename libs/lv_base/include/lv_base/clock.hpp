#pragma once
// Times stored on disk and sent to the front end are milliseconds since the Unix epoch.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace lv_base {

std::int64_t now_ms();

// `when` in the local time zone, formatted with strftime's `pattern` ("%Y-%m-%d at %H.%M.%S").
std::string format_local_time(std::chrono::system_clock::time_point when, std::string_view pattern);

}  // namespace lv_base
