// Lanczos-3 resize: the size checks, the exact copy at the same size, flat colour without ringing,
// premultiplied filtering, the taps of one axis with the edges folded, bands and cancellation.

#include "lv_edit/resize.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "edit_reports.hpp"
#include "lv_edit/apply.hpp"
#include "pictures.hpp"
#include "resample.hpp"
#include "resize_axis.hpp"

namespace lv_edit::resize {
namespace {

using testing::kLimit;
using testing::numbered;
using testing::RecordingContext;
using testing::solid;

EditResult resized(const RgbaRaster& picture, std::uint32_t width, std::uint32_t height,
                   std::uint64_t limit = kLimit) {
  RecordingContext recorder;
  return resize(picture, width, height, limit, recorder.context());
}

TEST(Resize, SidesMustLieBetweenOneAnd65536) {
  const RgbaRaster dot = solid(1, 1, {9, 8, 7, 255});
  struct Case {
    std::uint32_t width, height;
    const char* text;  // empty when accepted
  };
  const Case cases[] = {
      {65536, 1, ""},
      {1, 65536, ""},
      {65537, 1, "size must be between 1 and 65536 px per side (got 65537x1)"},
      {0, 10, "size must be between 1 and 65536 px per side (got 0x10)"},
      {10, 0, "size must be between 1 and 65536 px per side (got 10x0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto out = resized(dot, c.width, c.height);
    if (*c.text == '\0') {
      ASSERT_TRUE(out) << out.error().text();
      EXPECT_EQ(out->picture.rgba, solid(c.width, c.height, {9, 8, 7, 255}).rgba);
    } else {
      EXPECT_EQ(out, std::unexpected(EditError::invalid(c.text)));
    }
  }
  EXPECT_EQ(resized(dot, 60000, 60000), std::unexpected(EditError::too_large(60000, 60000, kLimit)));
}

TEST(Resize, TheLimitIsCheckedThroughTheDispatcher) {
  RecordingContext recorder;
  const RgbaRaster source = numbered(30, 20);
  const EditOp op{EditOp::Resize{45, 11}};
  auto fits = apply(source, op, 45 * 11, recorder.context());
  ASSERT_TRUE(fits) << fits.error().text();
  EXPECT_EQ(fits->notes, std::vector<std::string>{"Resized 30x20 to 45x11 with Lanczos."});
  EXPECT_EQ(apply(source, op, 45 * 11 - 1, recorder.context()),
            std::unexpected(EditError::too_large(45, 11, 45 * 11 - 1)));
}

TEST(Resize, TheSameSizeIsAnExactCopyWithoutNotesOrProgress) {
  const RgbaRaster source = numbered(23, 17);
  RecordingContext recorder;
  auto out = resize(source, 23, 17, kLimit, recorder.context());
  ASSERT_TRUE(out);
  EXPECT_EQ(out->picture.rgba, source.rgba);
  EXPECT_TRUE(out->notes.empty());
  EXPECT_TRUE(recorder.reports().empty());
}

TEST(Resize, AnEmptySourceIsRefused) {
  EXPECT_EQ(resized(RgbaRaster{0, 0, {}}, 10, 10), std::unexpected(EditError::invalid("image is empty")));
  EXPECT_EQ(resized(RgbaRaster{5, 0, {}}, 10, 10), std::unexpected(EditError::invalid("image is empty")));
}

TEST(Resize, AFlatPictureStaysFlatWhetherItGrowsOrShrinks) {
  const RgbaRaster flat = solid(37, 29, {200, 30, 120, 180});
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{7, 5}, {100, 3}, {37, 80}, {1, 1}, {211, 157}};
  for (auto [width, height] : sizes) {
    auto out = resized(flat, width, height);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->picture.rgba, solid(width, height, {200, 30, 120, 180}).rgba) << width << "x" << height;
  }
}

TEST(Resize, TransparentPixelsAddNoColour) {
  const RgbaRaster source = testing::red_beside_hidden_green(40, 12);
  for (auto [width, height] : {std::pair{97u, 31u}, std::pair{13u, 5u}}) {
    auto out = resized(source, width, height);
    ASSERT_TRUE(out);
    EXPECT_TRUE(testing::only_red_or_nothing(out->picture)) << width;
  }
  auto clear = resized(solid(9, 9, {90, 80, 70, 0}), 20, 4);
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->picture.rgba, std::vector<std::uint8_t>(20 * 4 * 4, 0));
}

TEST(Resize, AlphaBelowOneHalfLeavesTransparentBlack) {
  // A colour with one step of alpha beside a hidden green, shrunk to one pixel: the alpha left is a
  // weighted share of the visible pixel's, and whether any colour survives hangs on it alone.
  struct Case {
    std::vector<std::uint8_t> alphas;  // of the columns, left to right; the last one is the colour
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {{0, 2}, {200, 100, 40, 1}},        // half of 2 is 1: shown, the colour undiluted
      {{0, 0, 0, 1}, {0, 0, 0, 0}},       // a quarter of 1: nothing shows, so no colour may stay
      {{0, 0, 0, 3}, {200, 100, 40, 1}},  // a quarter of 3: shown
  };
  for (const Case& c : cases) {
    const auto width = static_cast<std::uint32_t>(c.alphas.size());
    RgbaRaster source = solid(width, 1, {0, 255, 0, 0});
    const std::uint8_t colour[] = {200, 100, 40};
    std::copy_n(colour, 3, source.rgba.end() - 4);
    for (std::uint32_t x = 0; x < width; ++x) source.rgba[x * 4 + 3] = c.alphas[x];
    auto out = resized(source, 1, 1);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->picture.rgba, c.expected) << width << " columns";
  }
  // The cut-off itself, shared by every resampler.
  std::uint8_t kept[4], dropped[4];
  resample::store_straight(0.25f, 0.125f, 0.0f, 0.5f, kept);
  resample::store_straight(0.25f, 0.125f, 0.0f, std::nextafter(0.5f, 0.0f), dropped);
  EXPECT_EQ(std::vector<std::uint8_t>(kept, kept + 4), (std::vector<std::uint8_t>{128, 64, 0, 1}));
  EXPECT_EQ(std::vector<std::uint8_t>(dropped, dropped + 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(Resize, RingingAtASharpEdgeIsClampedToTheByteRange) {
  // Black then white, opaque: the negative lobes overshoot on both sides of the step.
  RgbaRaster step = solid(8, 1, {0, 0, 0, 255});
  for (std::uint32_t x = 4; x < 8; ++x) std::fill_n(step.rgba.begin() + x * 4, 3, 255);
  auto out = resized(step, 32, 1);
  ASSERT_TRUE(out);
  const auto& p = out->picture.rgba;
  // The lobes dip below black just before the step and rise above white just after it.
  for (std::uint32_t x : {10u, 11u, 12u, 13u}) EXPECT_EQ(p[x * 4], 0) << x;
  for (std::uint32_t x : {18u, 19u, 20u, 21u}) EXPECT_EQ(p[x * 4], 255) << x;
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[31 * 4], 255);
  // The step is symmetric, and so is the result around it.
  for (std::uint32_t x = 0; x < 32; ++x) EXPECT_EQ(p[x * 4] + p[(31 - x) * 4], 255) << x;
}

// The resize one output pixel at a time, straight from the axes: the taps across each source row under
// the pixel's window, then those rows by their folded weights in ascending order, all in the float
// order the filter prescribes, so a correct resize matches it byte for byte.
RgbaRaster pixel_by_pixel(const RgbaRaster& source, std::uint32_t width, std::uint32_t height) {
  const Axis columns(source.width, width);
  const Axis rows(source.height, height);
  const std::int64_t source_width = source.width;
  const std::int64_t source_height = source.height;
  const auto premultiplied = [&](std::int64_t x, std::int64_t y, int c) {
    const std::uint8_t* p = source.rgba.data() + (y * source_width + x) * 4;
    return c == 3 ? static_cast<float>(p[3]) : static_cast<float>(p[c]) * static_cast<float>(p[3]) / 255.0f;
  };
  RgbaRaster out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::int64_t top = std::clamp<std::int64_t>(rows.starts[y], 0, source_height - 1);
    const std::int64_t bottom = std::clamp<std::int64_t>(
        rows.starts[y] + static_cast<std::int64_t>(rows.tap_count(y)) - 1, 0, source_height - 1);
    for (std::uint32_t x = 0; x < width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (std::int64_t r = top; r <= bottom; ++r) {
        const float weight = row_weight(rows, y, r, source_height);
        if (weight == 0.0f) continue;
        for (int c = 0; c < 4; ++c) {
          float across = 0;
          for (std::size_t t = 0; t < columns.tap_count(x); ++t) {
            const std::int64_t read = std::clamp<std::int64_t>(
                columns.starts[x] + static_cast<std::int64_t>(t), 0, source_width - 1);
            across += columns.weights[columns.offsets[x] + t] * premultiplied(read, r, c);
          }
          sum[c] += across * weight;
        }
      }
      resample::store_straight(sum[0], sum[1], sum[2], sum[3],
                               out.rgba.data() + (std::size_t{y} * width + x) * 4);
    }
  }
  return out;
}

TEST(Resize, WideResultsCutIntoColumnStripsMatchThePixelByPixelFilter) {
  // One worker: bands of 64 rows, so the strips are 256 columns wide and every result here has three,
  // the last one narrower; the edges fold on the left of the first strip and the right of the last.
  tbb::task_arena one(1);
  const struct {
    RgbaRaster source;
    std::uint32_t width, height;
  } cases[] = {{numbered(37, 23), 700, 256}, {numbered(1500, 100), 600, 256}, {numbered(600, 300), 513, 257}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.source.width) + " to " + std::to_string(c.width));
    EditResult out;
    RecordingContext recorder;
    one.execute([&] { out = resize(c.source, c.width, c.height, kLimit, recorder.context()); });
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->picture.rgba == pixel_by_pixel(c.source, c.width, c.height).rgba);
  }
}

TEST(ResizeAxis, ShrinkingStretchesTheWindowAndTheEdgesFoldOntoTheEdgePixels) {
  const Axis axis(4, 2);  // scale 2: the window reaches ±6 source pixels around each centre
  ASSERT_EQ(axis.starts, (std::vector<std::int32_t>{-5, -3}));
  ASSERT_EQ(axis.offsets, (std::vector<std::size_t>{0, 12, 24}));
  for (std::uint32_t i = 0; i < 2; ++i) {
    float folded = 0;
    for (std::int64_t row = 0; row < 4; ++row) folded += row_weight(axis, i, row, 4);
    EXPECT_NEAR(folded, 1.0f, 1e-6f);
    const float* w = axis.weights.data() + axis.offsets[i];
    const float before_edge = std::accumulate(w, w + (0 - axis.starts[i]) + 1, 0.0f);
    EXPECT_FLOAT_EQ(row_weight(axis, i, 0, 4), before_edge);  // every tap at or before index 0
    EXPECT_FLOAT_EQ(row_weight(axis, i, 1, 4), w[1 - axis.starts[i]]);
    EXPECT_EQ(row_weight(axis, i, 4, 4), 0.0f);  // beyond the source: no tap reads it
  }
  // A single source row collects every tap.
  const Axis single(1, 3);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(row_weight(single, i, 0, 1), 1.0f, 1e-6f);
}

TEST(ResizeAxis, GrowingKeepsLanczosThreeTaps) {
  const Axis axis(10, 25);
  for (std::uint32_t i = 0; i < 25; ++i) {
    EXPECT_GE(axis.tap_count(i), 6u);
    EXPECT_LE(axis.tap_count(i), 7u);
  }
}

TEST(Resize, BandsFollowTheWorkerCountAndCancellingStopsThem) {
  // Eight workers: bands of ceil(300 / 32) = 10 rows, 30 bands, each reporting once.
  tbb::task_arena eight(8);
  const RgbaRaster line = solid(3, 1, {1, 2, 3, 255});
  RecordingContext recorder;
  eight.execute([&] { ASSERT_TRUE(resize(line, 3, 300, kLimit, recorder.context())); });
  EXPECT_TRUE(recorder.counted(30, "Resize"));
  EXPECT_EQ(recorder.reports().front(), (testing::Report{0.0f, "Resize"}))
      << "the result's buffer is the first work";

  RecordingContext cancelling(true);
  EditResult out;
  eight.execute([&] { out = apply(line, EditOp{EditOp::Resize{3, 300}}, kLimit, cancelling.context()); });
  EXPECT_EQ(out, std::unexpected(EditError::cancelled()));
  EXPECT_LT(cancelling.reports().size(), 30u);
}

}  // namespace
}  // namespace lv_edit::resize
