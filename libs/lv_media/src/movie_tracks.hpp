#pragma once
// What the movie boxes tell without a decoder.

#include <expected>
#include <filesystem>

#include "lv_engine/error.hpp"

namespace lv_media {

// Whether the MP4 or MOV movie at `path` has a video track; false when it has no movie box.
std::expected<bool, lv_engine::EngineError> movie_has_video_track(const std::filesystem::path& path);

}  // namespace lv_media
