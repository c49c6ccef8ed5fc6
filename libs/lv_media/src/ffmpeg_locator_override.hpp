#pragma once
// A stand-in for the search of find_ffmpeg, for tests of what happens where the program is missing or
// elsewhere: while one lives, find_ffmpeg answers what it was given. One at a time.

#include <filesystem>
#include <optional>

namespace lv_media {

class FfmpegLocatorOverride {
 public:
  explicit FfmpegLocatorOverride(std::optional<std::filesystem::path> answer);
  ~FfmpegLocatorOverride();
  FfmpegLocatorOverride(const FfmpegLocatorOverride&) = delete;
  FfmpegLocatorOverride& operator=(const FfmpegLocatorOverride&) = delete;
};

}  // namespace lv_media
