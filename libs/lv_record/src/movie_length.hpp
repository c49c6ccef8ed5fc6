#pragma once
// How long a QuickTime movie lasts, from its movie header: what a segment really holds, however long
// its recorder took to start.

#include <chrono>
#include <filesystem>
#include <optional>

namespace lv_record {

// None when the file has no readable movie header.
std::optional<std::chrono::nanoseconds> movie_length(const std::filesystem::path& movie);

}  // namespace lv_record
