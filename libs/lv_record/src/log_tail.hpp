#pragma once
// What a recorder last said: the end of its log, as the user reads it in an error.

#include <filesystem>
#include <string>
#include <string_view>

namespace lv_record {

// The last three lines of `text` that are not blank, trimmed of "\r", joined with " / ".
std::string last_lines(std::string_view text);

// The same of the last 64 KiB of the file; empty when it cannot be read.
std::string log_tail(const std::filesystem::path& log);

}  // namespace lv_record
