#pragma once
// Small animations made in the tests: GIFs through giflib with every record under the test's control,
// APNGs chunk by chunk, animated WebPs through libwebp's muxer with explicit frame durations.

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "lv_engine/raster.hpp"
#include "lv_media/animation.hpp"
#include "media_test_support.hpp"

namespace lv_media_test {

using lv_engine::Raster;

Raster flat(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba);
// The RGBA of one pixel.
std::array<std::uint8_t, 4> pixel(const Raster& picture, std::uint32_t x, std::uint32_t y);

// The animation at `path` decoded with room for every frame at full size; a failure fails the test.
lv_media::DecodedAnimation decoded(const std::filesystem::path& path);

struct GifFrameSpec {
  std::uint16_t left = 0, top = 0, width = 1, height = 1;
  std::vector<std::array<std::uint8_t, 3>> colors = {{0, 0, 0}, {255, 0, 0}};
  std::vector<std::uint8_t> indices;  // width x height; empty: every pixel index 1
  int delay = 10;                     // hundredths of a second
  int disposal = 0;
  int transparent = -1;
};
struct GifSpec {
  std::uint16_t width = 1, height = 1;
  std::vector<GifFrameSpec> frames;
  int loops = -1;  // -1: no looping extension
};
Bytes gif_bytes(const GifSpec& spec);
// `count` frames of `width` x `height`, each of one colour that changes from frame to frame.
GifSpec flat_gif(std::uint16_t width, std::uint16_t height, int count, int delay = 10);

struct PngFrameSpec {
  std::uint32_t left = 0, top = 0;
  Raster picture;
  std::uint16_t delay_numerator = 1, delay_denominator = 10;
  std::uint8_t dispose = 0, blend = 0;
};
struct ApngSpec {
  std::uint32_t width = 1, height = 1;
  std::vector<PngFrameSpec> frames;
  // The first frame is also the default picture; otherwise a picture of its own comes first.
  bool default_is_first_frame = true;
  // Sequence numbers as written; empty: 0, 1, 2, ...
  std::vector<std::uint32_t> sequence;
};
Bytes apng_bytes(const ApngSpec& spec);

struct WebpFrameSpec {
  Raster picture;
  int duration_ms = 100;
  int left = 0, top = 0;
};
Bytes webp_bytes(std::uint32_t width, std::uint32_t height, const std::vector<WebpFrameSpec>& frames,
                 int loops = 0);

}  // namespace lv_media_test
