// A cut and an overlay done on the decoded planes of YUV against the same change done on RGBA
// pictures: for every turn of the source and cuts at even and odd corners, the two movies show the
// same picture. The stand-in ffmpeg fails, so that both are made in process.

#include <gtest/gtest.h>

#include <cmath>

#include "lv_media/movie_matrix.hpp"
#include "lv_media/video.hpp"
#include "lv_test/child_run.hpp"
#include "lv_test/scratch_dir.hpp"
#include "media_test_support.hpp"

namespace lv_media {
namespace {

using namespace lv_media_test;

// An opaque red bar on the left, then blue whose alpha rises from clear to opaque, then nothing.
Raster overlay_of(std::uint32_t width, std::uint32_t height) {
  Raster overlay{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width * 2 / 3; ++x) {
      std::uint8_t* p = &overlay.rgba[(std::size_t(y) * width + x) * 4];
      const bool bar = x < width / 5;
      p[0] = bar ? 230 : 20;
      p[1] = 20;
      p[2] = bar ? 20 : 240;
      p[3] = bar ? 255 : std::uint8_t(255 * (x - width / 5) / std::max(1u, width * 2 / 3 - width / 5));
    }
  return overlay;
}

double mean_difference(const Raster& a, const Raster& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return sum / double(a.rgba.size());
}

using BoxOf = PixelBox (*)(std::uint32_t width, std::uint32_t height);

class PlanarRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("LV_VIDEO_BACKEND");
    std::filesystem::create_directory(programs_.path() / "bin");
    write_fake_ffmpeg(programs_.path() / "bin", "echo 'stand-in ffmpeg' >&2; exit 1");
    path_.emplace((programs_.path() / "bin").string());
  }
  std::filesystem::path at(const std::string& name) const { return scratch_.path() / name; }

  // A test picture of two frames in `pixel_format`, turned `turn` degrees by its matrix; at an odd size
  // (in a codec that takes one) where asked.
  std::filesystem::path source(int turn, const std::string& pixel_format, bool odd) const {
    const std::string name = pixel_format + (odd ? "-odd" : "");
    const auto flat = at("flat-" + name + ".mov");
    if (!std::filesystem::exists(flat)) {
      const char* codec = pixel_format == "rgb24" ? "png" : odd ? "ffv1" : "libx264";
      EXPECT_EQ(
          lv_test::run_child({real_ffmpeg().string(), "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                              odd ? "testsrc=size=191x127:rate=10:duration=0.2"
                                  : "testsrc=size=192x128:rate=10:duration=0.2",
                              "-pix_fmt", pixel_format, "-c:v", codec, flat.string()},
                             std::chrono::seconds(30))
              .exit_code,
          0);
    }
    if (turn == 0) return flat;
    const auto turned = at("turned-" + std::to_string(turn) + "-" + name + ".mov");
    if (!std::filesystem::exists(turned)) {
      EXPECT_TRUE(write_turned_movie(flat, turned, {.rotate = std::uint32_t(turn)}));
    }
    return turned;
  }

  lv_test::ScratchDir scratch_;
  lv_test::ScratchDir programs_;
  std::optional<PathOverride> path_;
};

TEST_F(PlanarRewrite, ShowsThePictureTheRgbaWayShows) {
  const struct {
    const char* name;
    BoxOf box;
  } cuts[] = {
      {"whole",
       [](std::uint32_t w, std::uint32_t h) {
         return PixelBox{0, 0, w, h};
       }},
      {"even corner",
       [](std::uint32_t w, std::uint32_t h) {
         return PixelBox{w / 4 & ~1u, h / 4 & ~1u, w / 2, h / 2};
       }},
      {"odd corner and size",
       [](std::uint32_t w, std::uint32_t h) {
         return PixelBox{5, 7, w / 2 + 1, h / 2 + 1};
       }},
      {"odd, at the far edges",
       [](std::uint32_t w, std::uint32_t h) {
         return PixelBox{w - 31, h - 21, 31, 21};
       }},
  };
  // Sources that are not YUV 4:2:0 go the RGBA way, which converts them once.
  const struct {
    int turn;
    const char* pixel_format;
    bool odd = false;
  } sources[] = {{0, "yuv420p"},  {90, "yuv420p"},       {180, "yuv420p"},       {270, "yuv420p"},
                 {0, "yuvj420p"}, {90, "yuv420p", true}, {180, "yuv420p", true}, {270, "yuv420p", true},
                 {90, "yuv444p"}, {270, "rgb24", true}};
  for (const auto& from : sources)
    for (const auto& cut : cuts) {
      const std::string what =
          std::to_string(from.turn) + " " + from.pixel_format + (from.odd ? " odd" : "") + ", " + cut.name;
      const CutAndOverlayFor change = [&](std::uint32_t width,
                                          std::uint32_t height) -> std::expected<CutAndOverlay, EngineError> {
        const PixelBox box = cut.box(width, height);
        return CutAndOverlay{box, overlay_of(box.width, box.height)};
      };
      const auto movie = source(from.turn, from.pixel_format, from.odd);
      ASSERT_TRUE(rewrite_video_cut(movie, at("planar.mp4"), change, [](float) { return true; })) << what;
      ASSERT_TRUE(rewrite_video(movie, at("rgba.mp4"), rgba_frames(change), [](float) { return true; }))
          << what;
      const auto planar = video_poster(at("planar.mp4")), rgba = video_poster(at("rgba.mp4"));
      const auto upright = video_poster(movie);
      ASSERT_TRUE(planar && rgba && upright) << what;
      const PixelBox box = cut.box(upright->width, upright->height);
      EXPECT_EQ(planar->width, box.width & ~1u) << what;
      EXPECT_EQ(planar->height, box.height & ~1u) << what;
      // The RGBA way loses a little of its own on the way to RGBA and back, more so at sharp edges of
      // colour, and where a side is odd the two ways place the last colour samples apart; the planar
      // way is to come no further from the overlaid source than it does.
      EXPECT_LT(mean_difference(*planar, *rgba), from.odd ? 3.5 : 2.5) << what;
      Raster overlaid = trim_even(cut_box(*upright, box));
      blend_over(overlaid, overlay_of(box.width, box.height));
      EXPECT_LT(mean_difference(*planar, overlaid), mean_difference(*rgba, overlaid) + (from.odd ? 2.0 : 1.0))
          << what;
    }
}

}  // namespace
}  // namespace lv_media
