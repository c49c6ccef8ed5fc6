#pragma once
// Decoding for thumbnails: like `decode_file`, but a format that can decode straight to a fraction of
// its size (JPEG) does so, never below what a thumbnail of the requested size needs.

#include <cstdint>
#include <expected>
#include <filesystem>

#include "lv_base/regular_file.hpp"
#include "lv_engine/decode.hpp"

namespace lv_engine {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

// `size` scaled so that its longer side is at most `max_side`, never enlarged, each side rounded
// half away from zero and at least 1.
Size fit_within(Size size, std::uint32_t max_side);

struct ReducedPicture {
  DecodedPicture picture;  // upright; its raster may be smaller than the picture
  Size full_size;          // the upright picture's own size
};

// `file` is the file opened by the name `path`, which routes it.
std::expected<ReducedPicture, EngineError> decode_file_reduced(const lv_base::RegularFile& file,
                                                               const std::filesystem::path& path,
                                                               const DecodeSettings& settings,
                                                               std::uint32_t max_side);

}  // namespace lv_engine
