#pragma once
// Where the ffmpeg program is. Asked afresh before every use, so a program installed or removed while
// Lorvane runs is seen at the next operation.

#include <filesystem>
#include <optional>

namespace lv_media {

// The first executable regular file named "ffmpeg" (links followed) in the absolute entries of PATH,
// in order, then in /usr/local/bin and /usr/bin. Empty and relative PATH entries are passed over: they
// would name a program in whatever folder the process happens to be in.
std::optional<std::filesystem::path> find_ffmpeg();

}  // namespace lv_media
