#pragma once
// Starting the installed update in place of this process, once the event loop has ended and the
// workers are done.

#include <filesystem>
#include <optional>

namespace lv_app_lib::support {

// Remembers `program` (an absolute path) to be started when the program ends.
void request_restart(std::filesystem::path program);

// The program asked for, if any; the request is gone afterwards.
std::optional<std::filesystem::path> take_restart_request();

// Replaces this process with `program`; returns only when that fails, having logged why.
void restart_into(const std::filesystem::path& program);

}  // namespace lv_app_lib::support
