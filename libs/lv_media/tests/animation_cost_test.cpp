// What decoding an animation costs follows the frames it keeps, never the sizes and counts a header
// declares: the peak stays within 1.25 times the kept frames plus 64 MiB. Each decode runs in a
// process of its own so that its peak memory is measured alone; under AddressSanitizer only the time
// is held to a bound.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "animation_samples.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"
#include "png_chunks.hpp"

namespace lv_media {
namespace {

using lv_test::kMiB;

struct Decoded {
  lv_test::ChildRun run;
  std::uint64_t kept = 0;
};

Decoded decode_alone(const std::filesystem::path& file, std::uint64_t pixel_limit, std::uint64_t byte_limit) {
  Decoded decoded{lv_test::run_child({LV_ANIMATION_PROBE, "decode", file.string(), std::to_string(pixel_limit),
                                      std::to_string(byte_limit)},
                                     std::chrono::seconds(60)),
                  0};
  std::istringstream words(decoded.run.output);
  std::string frames, size;
  words >> frames >> size >> decoded.kept;
  return decoded;
}

void expect_bounded(const Decoded& decoded, std::chrono::seconds within) {
  EXPECT_FALSE(decoded.run.timed_out);
  EXPECT_LT(decoded.run.elapsed, within);
  if (lv_test::under_sanitizer()) return;
  // The decode's own peak: the program's code and libraries are there before it starts.
  EXPECT_LE(decoded.run.work_peak_bytes(), decoded.kept + decoded.kept / 4 + 64 * kMiB)
      << "kept " << decoded.kept << ": " << decoded.run.output;
}

TEST(AnimationCost, ReducedFramesCostWhatIsKeptNotWhatTheFileHolds) {
  lv_test::ScratchDir dir;
  // 20 frames of 1500 x 1500 (180 MB of RGBA at full size) kept in 48 MiB.
  const auto path = dir / "big.gif";
  lv_media_test::write_bytes(path, lv_media_test::gif_bytes(lv_media_test::flat_gif(1500, 1500, 20)));
  const Decoded decoded = decode_alone(path, 4'000'000, 48 * kMiB);
  ASSERT_EQ(decoded.run.exit_code, 0) << decoded.run.output;
  EXPECT_GT(decoded.kept, 40 * kMiB);
  EXPECT_LE(decoded.kept, 48 * kMiB);
  expect_bounded(decoded, std::chrono::seconds(20));
}

TEST(AnimationCost, HostileHeadersAndCountsEndEarly) {
  lv_test::ScratchDir dir;
  struct Case {
    std::string name;
    lv_media_test::Bytes bytes;
    std::string answer;  // the start of the probe's output
  };
  // An APNG that declares 60000 x 60000 pixels and a WebP at libwebp's largest canvas.
  lv_media_test::ApngSpec huge_png;
  huge_png.frames = {{0, 0, lv_media_test::flat(1, 1, {1, 2, 3, 255})}, {0, 0, lv_media_test::flat(1, 1, {1, 2, 3, 255})}};
  lv_media_test::Bytes png = lv_media_test::apng_bytes(huge_png);
  for (std::size_t at : {std::size_t(16), std::size_t(20)}) {  // the IHDR width and height
    png[at] = 0, png[at + 1] = 0, png[at + 2] = 0xea, png[at + 3] = 0x60;
  }
  lv_media_test::Bytes webp = lv_media_test::webp_bytes(
      2, 2, {{lv_media_test::flat(2, 2, {1, 2, 3, 255}), 100}, {lv_media_test::flat(2, 2, {3, 2, 1, 255}), 100}});
  webp[24] = webp[27] = 0xfe, webp[25] = webp[28] = 0x3f, webp[26] = webp[29] = 0;  // 16383 x 16383
  const Case cases[] = {
      {"huge.png", png, "error: image too large: 60000x60000 exceeds 67108864 pixels"},
      {"huge.webp", webp, "error: image too large: 16383x16383 exceeds 67108864 pixels"},
      {"many.gif", lv_media_test::gif_bytes(lv_media_test::flat_gif(1, 1, 100'000, 4)), "100000 1x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / c.name;
    lv_media_test::write_bytes(path, c.bytes);
    const Decoded decoded = decode_alone(path, 4'000'000, 402'653'184);
    EXPECT_EQ(decoded.run.output.rfind(c.answer, 0), 0u) << decoded.run.output;
    expect_bounded(decoded, std::chrono::seconds(10));
  }
}

}  // namespace
}  // namespace lv_media
