#pragma once
// Small pictures of files for the folder browser and the start screen.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "lv_engine/error.hpp"

namespace lv_engine::encode {

struct Thumbnail {
  std::vector<std::uint8_t> bytes;
  std::string_view mime;  // "image/png" when the picture has alpha, else "image/jpeg"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Pictures above this many pixels are made into thumbnails one at a time across the process, so that
// several of them never hold their full-size pixels at once.
inline constexpr std::uint64_t kHugeDecodePixels = 67'108'864;

// The lock those pictures hold from before their decode until their thumbnail is encoded.
extern std::mutex HUGE_DECODE;

// The picture in `path` shrunk so that its longer side is at most `max_side` (0 counts as 1), upright,
// never enlarged; PNG when it has alpha, else JPEG of quality 80.
std::expected<Thumbnail, EngineError> thumbnail(const std::filesystem::path& path, std::uint32_t max_side);

}  // namespace lv_engine::encode
