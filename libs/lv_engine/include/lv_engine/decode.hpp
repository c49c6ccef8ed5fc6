#pragma once
// Decoding: the only way a still picture enters the engine. Every supported file becomes one upright
// 8-bit RGBA picture in sRGB, with the facts about its source that the front end shows.

#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace lv_engine {

struct DecodeSettings {
  std::uint64_t max_pixels = 268'435'456;  // the largest accepted width * height
  bool convert_icc = true;                 // convert pictures with an embedded RGB profile to sRGB
};

struct SourceInfo {
  std::string format;                       // "png", "jpeg", "gif", "webp", "tiff", "bmp", "ora", "svg", ...
  std::optional<std::string> icc_profile;   // the profile's description, or "embedded"
  std::uint64_t file_size = 0;
  bool color_converted = false;
  bool has_alpha = false;
  std::uint8_t exif_orientation = 1;        // the EXIF orientation (1 to 8) that was applied
  std::uint8_t source_bit_depth = 8;        // bits per channel of the source
};

struct DecodeTimings {
  double decode_ms = 0;
  double orient_ms = 0;
  double color_ms = 0;
};

struct DecodedPicture {
  Raster raster;
  SourceInfo source;
  DecodeTimings timings;
};

std::expected<DecodedPicture, EngineError> decode_file(const std::filesystem::path& path,
                                                       const DecodeSettings& settings);
std::expected<DecodedPicture, EngineError> decode_bytes(std::span<const std::uint8_t> bytes,
                                                        const DecodeSettings& settings);

}  // namespace lv_engine
