// Real animations from elsewhere, decoded as their own test suites expect, and their turned copies as
// other programs read them: ImageMagick for GIF, ffprobe for APNG, webpinfo for WebP.

#include <gtest/gtest.h>
#include <stdio.h>

#include <regex>
#include <string>

#include "animation_samples.hpp"
#include "lv_media/animation.hpp"
#include "lv_media/animation_rewrite.hpp"
#include "lv_test/scratch_dir.hpp"

namespace lv_media {
namespace {

using lv_media_test::decoded;
const std::filesystem::path kFixtures = LV_FIXTURES_DIR;
using Rgba = std::array<std::uint8_t, 4>;

// What a program prints; the test is skipped where the program is missing.
std::string output_of(const std::string& command) {
  std::string out;
  // Standard error is joined in, so complaints of the shell or the program are part of the text
  // the tests search and print on failure.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  // The exit status is dropped: callers judge a run by its text alone, and a pipe that could not
  // be opened reads as an empty string.
  return out;
}

TEST(AnimationFixtures, ApngTestSuiteEndsOnTheColoursItsAuthorsExpect) {
  const Rgba green{0, 255, 0, 255}, clear{0, 0, 0, 0};
  const std::pair<const char*, Rgba> cases[] = {
      {"apng_dispose_op_none.png", green},
      {"apng_dispose_op_background.png", clear},
      {"apng_dispose_op_previous.png", green},
      {"apng_dispose_op_none_region.png", green},
      {"apng_dispose_op_background_before_region.png", clear},
      {"apng_blend_op_source_solid.png", green},
      {"apng_blend_op_source_transparent.png", clear},
      {"apng_blend_op_over.png", green},
  };
  // Frames build on the ones before them, so the last one shows whether the earlier disposals and
  // blends were carried out. It is probed at the corner and at a point further in, since some
  // files change only a region.
  for (const auto& [name, colour] : cases) {
    const DecodedAnimation animation = decoded(kFixtures / "png" / name);
    ASSERT_FALSE(animation.frames.empty()) << name;
    const Raster& last = animation.frames.back();
    EXPECT_EQ(lv_media_test::pixel(last, 0, 0), colour) << name;
    EXPECT_EQ(lv_media_test::pixel(last, 64, 32), colour) << name;
  }
  // The limits are 4,000,000 pixels a frame and 384 MiB for all frames together. A gap in the
  // sequence numbers must fail the whole decode, not return the frames read before it.
  auto gap = decode_animation(kFixtures / "png" / "apng_sequence_gap.png", 4'000'000, 402'653'184);
  ASSERT_FALSE(gap);
  EXPECT_EQ(gap.error().text(), "decode failed: png: chunk sequence numbers out of order");
}

TEST(AnimationFixtures, TurnedGifIsReadByImageMagickWithItsFramesDelaysAndLooping) {
  if (output_of("identify -version").find("ImageMagick") == std::string::npos) GTEST_SKIP() << "no identify";
  lv_test::ScratchDir dir;
  const auto source = kFixtures / "gif" / "iss634.gif";
  const auto turned = dir / "turned.gif";
  ASSERT_TRUE(save_media_transformed(source, turned, {90, false}));
  // Per frame: the delay in hundredths and the size that frame covers.
  const auto frames = [](const std::string& listing) {
    // The matches point into listing, a temporary of the caller; the pairs hold strings of their
    // own and so outlive it.
    std::vector<std::pair<std::string, std::string>> out;
    // The format ends each frame's record with a bar, as identify prints them back to back: "10
    // 245x245|10 245x245|" gives two pairs, and any warnings around them are passed over.
    std::regex frame("([0-9]+) ([0-9]+x[0-9]+)\\|");
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), frame); it != std::sregex_iterator(); ++it)
      out.emplace_back((*it)[1], (*it)[2]);
    return out;
  };
  const auto before = frames(output_of("identify -format '%T %wx%h|' '" + source.string() + "'"));
  const auto after = frames(output_of("identify -format '%T %wx%h|' '" + turned.string() + "'"));
  // Has to stop the test on a mismatch, because the loop below indexes before with the positions
  // of after.
  ASSERT_EQ(after.size(), before.size());
  ASSERT_EQ(after.size(), decoded(source).frames.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].first, before[i].first) << "frame " << i;
    EXPECT_EQ(after[i].second, "245x245") << "frame " << i;  // every frame covers the whole screen
  }
  // An iteration count of 0 means a GIF that loops forever. Asking for the first frame alone keeps
  // the listing short.
  EXPECT_NE(output_of("identify -verbose '" + turned.string() + "[0]'").find("Iterations: 0"), std::string::npos);
}

TEST(AnimationFixtures, TurnedApngIsReadByFfprobeFrameByFrame) {
  if (output_of("ffprobe -version").find("ffprobe version") == std::string::npos) GTEST_SKIP() << "no ffprobe";
  lv_test::ScratchDir dir;
  const auto turned = dir / "turned.png";
  lv_media_test::ApngSpec spec;
  spec.width = 30;
  spec.height = 20;
  // The red value steps through 0, 40, 80, 120 and 160, so no two frames are alike and none can be
  // merged without the count showing it. Each lasts 1/25 s.
  for (int i = 0; i < 5; ++i)
    spec.frames.push_back({0, 0, lv_media_test::flat(30, 20, {std::uint8_t(40 * i), 0, 100, 255}), 1, 25});
  const auto source = dir / "source.png";
  lv_media_test::write_bytes(source, lv_media_test::apng_bytes(spec));
  ASSERT_TRUE(save_media_transformed(source, turned, {270, true}));
  // With -count_frames ffprobe decodes the stream to its end, so nb_read_frames counts frames that
  // could really be read, not a number taken from a header. A turn by 270 degrees swaps the sides,
  // 30 x 20 to 20 x 30.
  const std::string probe = output_of(
      "ffprobe -v error -count_frames -select_streams v -show_entries stream=codec_name,width,height,nb_read_frames "
      "-of compact '" + turned.string() + "'");
  EXPECT_NE(probe.find("codec_name=apng|width=20|height=30|nb_read_frames=5"), std::string::npos) << probe;
  const std::string times = output_of("ffprobe -v error -show_entries frame=pts_time -of csv '" + turned.string() + "'");
  EXPECT_NE(times.find("frame,0.160000"), std::string::npos) << times;  // the fifth frame starts at 4 x 40 ms
}

TEST(AnimationFixtures, TurnedWebpIsReadByWebpinfoWithItsDurationsAndLoopCount) {
  if (output_of("webpinfo -version").empty()) GTEST_SKIP() << "no webpinfo";
  lv_test::ScratchDir dir;
  const auto source = kFixtures / "webp" / "iss634.webp";
  const auto turned = dir / "turned.webp";
  ASSERT_TRUE(save_media_transformed(source, turned, {180, false}));
  const auto durations = [](const std::string& info) {
    std::vector<std::string> out;
    std::regex duration("Duration: *([0-9]+)");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), duration); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1]);
    return out;
  };
  // A named string and not a temporary, because the match results below keep iterators into it.
  const std::string before = output_of("webpinfo '" + source.string() + "'");
  const std::string after = output_of("webpinfo '" + turned.string() + "'");
  EXPECT_NE(after.find("No error detected."), std::string::npos) << after;
  EXPECT_NE(after.find("Canvas size 245 x 245"), std::string::npos);
  std::smatch loops;
  ASSERT_TRUE(std::regex_search(before, loops, std::regex("Loop count *: *([0-9]+)")));
  // Looks for the whole matched text, label and spacing included, so the copy must report the loop
  // count in the same words as the source.
  EXPECT_NE(after.find(loops[0].str()), std::string::npos);
  // The encoder merges frames that come out alike into one longer frame; the time of the whole stays.
  const auto sum = [](const std::vector<std::string>& values) {
    long total = 0;
    for (const std::string& v : values) total += std::stol(v);
    return total;
  };
  // The lists themselves may differ: two frames of 40 ms merged into one are listed as a single
  // 80, and only the sums still agree.
  EXPECT_EQ(sum(durations(after)), sum(durations(before)));
  EXPECT_EQ(decoded(turned).frames.size(), decoded(source).frames.size());
}

}  // namespace
}  // namespace lv_media
