#pragma once
// Decoding: the only way a still picture enters the engine. Every supported file becomes one upright
// 8-bit RGBA picture in sRGB, with the facts about its source that the front end shows.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_engine {

struct DecodeSettings {
  std::uint64_t max_pixels = 268'435'456;  // the largest accepted width * height
  bool convert_icc = true;                 // convert pictures with an embedded RGB profile to sRGB
};

struct SourceInfo {
  std::string format;                      // "png", "jpeg", "gif", "webp", "tiff", "bmp", "ora", "svg", ...
  std::optional<std::string> icc_profile;  // the profile's description, or "embedded"
  std::uint64_t file_size = 0;
  bool color_converted = false;
  bool has_alpha = false;
  std::uint8_t exif_orientation = 1;  // the EXIF orientation (1 to 8) that was applied
  std::uint8_t source_bit_depth = 8;  // bits per channel of the source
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

// A file, routed by its name (layered document, SVG, video) and otherwise by its content, then its
// extension.
std::expected<DecodedPicture, EngineError> decode_file(const std::filesystem::path& path,
                                                       const DecodeSettings& settings);
// Bytes in memory, recognised by content alone (SVG text or one of the raster formats).
std::expected<DecodedPicture, EngineError> decode_bytes(std::span<const std::uint8_t> bytes,
                                                        const DecodeSettings& settings);
// SVG or compressed SVG bytes; `file_size` is what the picture reports as its source size.
std::expected<DecodedPicture, EngineError> decode_svg(std::span<const std::uint8_t> bytes,
                                                      std::uint64_t file_size,
                                                      const DecodeSettings& settings);

// `picture` turned upright for EXIF orientation `value` (1 to 8): 2 mirror left-right, 3 half turn,
// 4 mirror top-bottom, 5 transpose, 6 quarter turn clockwise, 7 transverse, 8 quarter turn
// anticlockwise; 5 to 8 swap width and height. Other values leave it as it is.
Raster apply_exif(Raster picture, std::uint8_t value);

// Whether EXIF orientation `value` turns the picture a quarter, exchanging its width and height.
constexpr bool turns_quarter(std::uint8_t value) { return value >= 5 && value <= 8; }

// Accepted when neither side is 0 and width * height <= max_pixels; otherwise `TooLarge`.
std::optional<EngineError> check_pixel_limit(std::uint32_t width, std::uint32_t height,
                                             std::uint64_t max_pixels);

}  // namespace lv_engine
