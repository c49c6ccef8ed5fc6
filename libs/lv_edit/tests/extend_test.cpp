// Content-aware canvas extension: the checks, the pyramid and its settings, the seam, the input's pixels
// coming back unchanged, progress and cancel, and the same result on any number of threads.

#include "lv_edit/extend.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <string>
#include <vector>

#include "edit_reports.hpp"
#include "extend_synthesis.hpp"
#include "pictures.hpp"

namespace lv_edit::extend {
namespace {

using testing::kLimit;
using patchmatch::Geom;
using testing::RecordingContext;

// Checks the extension step by step and as a whole. The building blocks (levels, settings_for,
// downsample, feather_seam and smooth) are called directly with numbers worked out by hand, while
// extend runs complete pictures made by busy or of one solid colour. inner then cuts the input's
// rectangle back out of the result for a byte comparison. Each extend call whose reports or
// cancelling matter gets a fresh RecordingContext, because its reports and cancel flag stay set
// after a run.
constexpr const char* kNote =
    "Extend: content-aware fill from the image's own pixels (PatchMatch), not generative.";

// Something to match: blocks of flat colour on a gradient with a few marks, so that neither every patch
// nor every random draw is alike. Translucent, its left half is fully transparent yet keeps its colour.
RgbaRaster busy(std::uint32_t width, std::uint32_t height, bool translucent) {
  RgbaRaster picture = testing::numbered(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = picture.rgba.data() + (std::size_t{y} * width + x) * 4;
      // Blocks are 8 wide and 6 high, and every third one along a row or column takes the flat
      // colour; the others keep the values of the numbered picture.
      if ((x / 8 + y / 6) % 3 == 0) p[0] = 200, p[1] = 40, p[2] = 90;
      if ((x * 7 + y * 13) % 29 == 0) p[0] = p[1] = p[2] = 0;
      // Alpha is written last and leaves the colour bytes alone, so a pixel with alpha 0 can still
      // hold colour. For a width of 40, columns 0 to 19 get alpha 0 and the rest a value that
      // varies with x and y.
      p[3] = !translucent ? 255 : x < width / 2 ? 0 : static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
    }
  }
  return picture;
}

// The input's rectangle of an extended picture.
RgbaRaster inner(const RgbaRaster& canvas, const Margins& m, std::uint32_t width, std::uint32_t height) {
  RgbaRaster out{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    // The margins must be those the canvas was made with, or the copy starts at the wrong pixel.
    // With left 13, top 7 and a canvas 53 wide, row 0 starts at pixel 7 × 53 + 13 = 384, byte
    // 1536.
    const auto* row = canvas.rgba.data() + ((std::size_t{m.top} + y) * canvas.width + m.left) * 4;
    out.rgba.insert(out.rgba.end(), row, row + std::size_t{width} * 4);
  }
  return out;
}

TEST(ExtendLevels, AThousandByEightHundredPictureHasSixLevelsWithTheirSettings) {
  struct Expected {
    std::uint32_t cw, ch;
    LevelSettings settings;
  };
  // Largest level first. Halving stops once the canvas fits in 64 × 64: the 89 × 64 level is still
  // too wide, so one more follows at 46 × 33. The last setting is the longer canvas side, capped
  // at 128, which is why it drops to 89 and 46 at the end.
  const Expected expected[] = {
      {1400, 1000, {3, 5, 1, 128}}, {700, 500, {3, 5, 1, 128}}, {350, 250, {3, 6, 3, 128}},
      {175, 126, {3, 6, 3, 128}},   {89, 64, {3, 6, 3, 89}},    {46, 33, {3, 6, 3, 46}},
  };
  const std::vector<Geom> got = levels(Geom{1000, 800, 200, 100, 200, 100});
  ASSERT_EQ(got.size(), std::size(expected));
  for (std::size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].canvas_width(), expected[k].cw);
    EXPECT_EQ(got[k].canvas_height(), expected[k].ch);
    EXPECT_EQ(settings_for(got[k]), expected[k].settings);
  }
  EXPECT_EQ(got[3], (Geom{125, 100, 25, 13, 25, 13}));  // each number halved on its own, rounding up
}

TEST(ExtendLevels, SettingsFollowTheSourceAndTheCanvasSide) {
  struct Case {
    Geom level;
    std::size_t count;
    LevelSettings settings;
  };
  // Across these rows the first setting grows with the shorter source side (2 gives 0, 4 to 11
  // give 1, 12 and 20 give 2, 100 gives 3 where the source is large enough on both sides), and the
  // second shrinks as the longer canvas side grows. A thin source ends the pyramid early: 2000 ×
  // 100 goes down to 63 × 4 on a canvas 73 wide, and stops there because 4 would halve to 2.
  const Case cases[] = {
      {{4, 4, 8, 8, 8, 8}, 1, {1, 6, 1, 20}},  // a 20 × 20 canvas is the smallest level already
      {{2, 5, 1, 0, 1, 0}, 1, {0, 6, 0, 5}},         {{11, 30, 1, 0, 0, 0}, 1, {1, 6, 1, 30}},
      {{40, 20, 12, 0, 12, 0}, 1, {2, 6, 2, 64}},  // 64 × 20 fits in 64 × 64
      {{12, 23, 0, 0, 500, 0}, 3, {2, 6, 2, 128}},   {{2000, 100, 320, 0, 0, 0}, 6, {3, 4, 1, 128}},
      {{100, 10, 1437, 0, 0, 0}, 3, {1, 4, 1, 128}},  // a source 3 high would halve below 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.level.w << "x" << c.level.h);
    EXPECT_EQ(levels(c.level).size(), c.count);
    EXPECT_EQ(settings_for(c.level), c.settings);
  }
}

// An odd side leaves cells at the right and bottom edges that cover fewer than four pixels. Their
// mean is taken over the pixels present, so the lone corner stays 255 instead of being diluted by
// a fixed division by four.
TEST(ExtendDownsample, EachPixelIsTheRoundedMeanOfThePixelsUnderIt) {
  RgbaRaster picture = testing::solid(3, 3, {0, 0, 0, 0});
  const std::uint8_t values[9] = {1, 2, 10, 0, 0, 11, 5, 6, 255};
  for (int i = 0; i < 9; ++i) picture.rgba[i * 4] = values[i];
  const RgbaRaster half = downsample(picture);
  ASSERT_EQ(half.width, 2u);
  ASSERT_EQ(half.height, 2u);
  // (1 + 2 + 0 + 0 + 2) / 4, (10 + 11 + 1) / 2, (5 + 6 + 1) / 2, 255.
  EXPECT_EQ((std::vector<std::uint8_t>{half.rgba[0], half.rgba[4], half.rgba[8], half.rgba[12]}),
            (std::vector<std::uint8_t>{1, 11, 6, 255}));
}

TEST(Extend, ChecksComeInOrder) {
  struct Case {
    const char* name;
    RgbaRaster picture;  // sizes only where the check comes before any pixel is read
    Margins margins;
    std::uint64_t limit;
    EditError error;
  };
  const auto invalid_margin =
      EditError::invalid("each margin must be at most twice the image side on its axis");
  // Several rows break more than one rule to pin down the order: the empty picture also has a huge
  // margin and a limit of 0, and the bottom margin row also has a limit of 0. In the row with a
  // side of 2^32, the margin is allowed but the sum would wrap to 0 in 32 bits, so the size has to
  // be computed in a wider type.
  const Case cases[] = {
      {"empty", {0, 5, {}}, {9999, 0, 0, 0}, 0, EditError::invalid("image is empty")},
      {"left over twice the width", {100, 50, {}}, {201, 0, 0, 0}, kLimit, invalid_margin},
      {"right over twice the width", {100, 50, {}}, {0, 0, 201, 0}, kLimit, invalid_margin},
      {"top over twice the height", {100, 50, {}}, {0, 101, 0, 0}, kLimit, invalid_margin},
      {"bottom over twice the height", {100, 50, {}}, {0, 0, 0, 101}, 0, invalid_margin},
      {"a side of 2^32",
       {2147483648u, 1, {}},
       {2147483648u, 0, 0, 0},
       kLimit,
       EditError::too_large(4294967296u, 1, 64'000'000)},
      {"above 64,000,000 pixels with no margins",
       {8001, 8000, {}},
       {},
       kLimit,
       EditError::too_large(8001, 8000, 64'000'000)},
      {"above the caller's limit", {10, 10, {}}, {1, 0, 0, 0}, 109, EditError::too_large(11, 10, 109)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingContext recording;
    EXPECT_EQ(extend(c.picture, c.margins, c.limit, recording.context()), std::unexpected(c.error));
    // A refused call must not report any progress, not even a start.
    EXPECT_TRUE(recording.reports().empty());
  }
}

TEST(Extend, AMarginOfTwiceTheSideIsAccepted) {
  const RgbaRaster picture = busy(100, 50, false);
  // The bound holds for each margin alone, not for the sum on an axis: 100 above and 100 below a
  // picture 50 high are both allowed and give a height of 250.
  for (const Margins& margins : {Margins{200, 0, 0, 0}, Margins{0, 100, 0, 100}}) {
    RecordingContext recording;
    auto out = extend(picture, margins, kLimit, recording.context());
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ(out->picture.width, 100 + margins.left);
    EXPECT_EQ(out->picture.height, 50 + margins.top + margins.bottom);
  }
}

TEST(Extend, NoMarginsGiveTheSamePictureAndNoProgress) {
  const RgbaRaster picture = busy(10, 10, true);
  RecordingContext recording;
  // The limit of 100 equals the 10 × 10 area, so this also shows that a result exactly at the
  // limit is accepted.
  auto out = extend(picture, {}, 100, recording.context());
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(out->picture.width, 10u);
  EXPECT_EQ(out->picture.rgba, picture.rgba);
  EXPECT_EQ(out->notes, std::vector<std::string>{"No margins requested; image unchanged."});
  EXPECT_TRUE(recording.reports().empty());
}

TEST(Extend, TheInputComesBackByteForByteAndTheNewAreaFromItsPixels) {
  for (const bool translucent : {false, true}) {
    SCOPED_TRACE(translucent ? "translucent" : "opaque");
    const RgbaRaster picture = busy(40, 30, translucent);
    const Margins margins{13, 7, 0, 21};
    RecordingContext recording;
    auto out = extend(picture, margins, kLimit, recording.context());
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ(out->notes, std::vector<std::string>{kNote});
    ASSERT_EQ(out->picture.width, 53u);
    ASSERT_EQ(out->picture.height, 58u);
    // This includes the colour under the input's transparent pixels, which a trip through
    // premultiplied form would lose.
    EXPECT_EQ(inner(out->picture, margins, 40, 30).rgba, picture.rgba);

    bool some_new_alpha_zero = false;
    for (std::size_t i = 0; i < out->picture.rgba.size(); i += 4) {
      const std::uint8_t* p = out->picture.rgba.data() + i;
      if (!translucent) {
        ASSERT_EQ(p[3], 255) << i / 4;
      } else if (p[3] == 0) {
        const std::size_t x = i / 4 % 53, y = i / 4 / 53;
        // The input covers columns 13 to 52 and rows 7 to 36 of the 53 × 58 canvas.
        const bool inside = x >= 13 && x < 53 && y >= 7 && y < 37;
        some_new_alpha_zero |= !inside;
        // A new pixel with alpha 0 must have zero colour too; only the input's own pixels may keep
        // colour under full transparency.
        if (!inside) {
          ASSERT_EQ((std::vector<std::uint8_t>(p, p + 4)), std::vector<std::uint8_t>(4, 0)) << i / 4;
        }
      }
    }
    if (translucent) {
      // Without this, the check on transparent new pixels could pass by never meeting one.
      EXPECT_TRUE(some_new_alpha_zero);
    }
  }
}

// Pictures too small for a 3 × 3 patch, strips, and margins on one side only: every shape fills its new
// area and keeps the input in place.
TEST(Extend, TinyAndLopsidedPicturesAreFilled) {
  struct Case {
    std::uint32_t width, height;
    Margins margins;
  };
  // In every row but the last, each margin that is not 0 is exactly twice its side, the largest
  // allowed: 9 × 1 takes 2 above and 18 to the right. The last row adds a single line of pixels.
  const Case cases[] = {
      {1, 1, {2, 2, 2, 2}},  {1, 9, {2, 0, 0, 18}}, {9, 1, {0, 2, 18, 0}}, {2, 2, {4, 4, 0, 0}},
      {3, 70, {6, 0, 6, 0}}, {70, 3, {0, 6, 0, 6}}, {5, 5, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const RgbaRaster picture = busy(c.width, c.height, false);
    RecordingContext recording;
    auto out = extend(picture, c.margins, kLimit, recording.context());
    ASSERT_TRUE(out) << out.error().text();
    ASSERT_EQ(out->picture.width, c.width + c.margins.left + c.margins.right);
    ASSERT_EQ(out->picture.height, c.height + c.margins.top + c.margins.bottom);
    EXPECT_EQ(inner(out->picture, c.margins, c.width, c.height).rgba, picture.rgba);
  }
}

// Every new pixel of a uniform picture is the mean of equal premultiplied pixels, (100, 50, 25, 128),
// taken back to straight colour with rounding: (199, 100, 50, 128).
TEST(Extend, TranslucentPicturesAreFilledInPremultipliedForm) {
  const RgbaRaster picture = testing::solid(12, 9, {200, 100, 50, 128});
  RecordingContext recording;
  auto out = extend(picture, {3, 0, 5, 2}, kLimit, recording.context());
  ASSERT_TRUE(out) << out.error().text();
  for (std::uint32_t y = 0; y < out->picture.height; ++y) {
    for (std::uint32_t x = 0; x < out->picture.width; ++x) {
      // The left margin of 3 puts the input at columns 3 to 14, and with no top margin at rows 0
      // to 8. There the red stays 200 while new pixels hold 199, so the input is seen to skip the
      // conversion and its rounding.
      const bool inside = x >= 3 && x < 15 && y < 9;
      EXPECT_EQ(testing::pixel(out->picture, x, y), inside ? (std::vector<std::uint8_t>{200, 100, 50, 128})
                                                           : (std::vector<std::uint8_t>{199, 100, 50, 128}))
          << x << "," << y;
    }
  }
}

TEST(Extend, ReportsEachLevelFromTheSmallestThenTheEnd) {
  // The canvas is 140 × 100, then 70 × 50, then 35 × 25, which fits in 64 × 64: three levels, with
  // the 35 × 25 one reported as level 1.
  const RgbaRaster picture = busy(100, 60, false);
  RecordingContext recording;
  ASSERT_TRUE(extend(picture, {20, 20, 20, 20}, kLimit, recording.context()));
  const std::vector<testing::Report> reports = recording.reports();
  // Keeps the index of the last report but one in range, and fewer than three could not cover the
  // levels.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front().stage, "Extend: level 1 of 3");
  EXPECT_EQ(reports[reports.size() - 2].stage, "Extend: level 3 of 3");
  EXPECT_EQ(reports.back(), (testing::Report{1.0f, "Extend"}));
  EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                          [](const testing::Report& r) { return r.stage == "Extend: level 2 of 3"; }));
  // The small allowance lets a level's report reach 1.0 itself, but nothing above it.
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_LT(reports[i].fraction, 1.0f + 1e-6f);
}

TEST(Extend, ACancelDuringAPassEndsWithoutTheFinalReport) {
  const RgbaRaster picture = busy(100, 60, false);
  RecordingContext recording;
  // The flag is set from inside the first level 2 report, so the work has already begun and must
  // notice the cancel at a later test.
  recording.cancel_at("Extend: level 2 of 3");
  EXPECT_EQ(extend(picture, {20, 20, 20, 20}, kLimit, recording.context()),
            std::unexpected(EditError::cancelled()));
  for (const testing::Report& r : recording.reports()) EXPECT_NE(r.stage, "Extend");
}

TEST(Extend, TheResultIsTheSameOnOneAndOnEightThreads) {
  const RgbaRaster picture = busy(90, 70, true);
  const auto run = [&](std::size_t threads) {
    // The cap lasts as long as this object, so it ends with each run and the limit of 1 does not
    // carry over to the run with 8.
    const tbb::global_control only(tbb::global_control::max_allowed_parallelism, threads);
    RecordingContext recording;
    auto out = extend(picture, {70, 9, 33, 60}, kLimit, recording.context());
    EXPECT_TRUE(out);
    return out ? out->picture.rgba : std::vector<std::uint8_t>{};
  };
  const std::vector<std::uint8_t> one = run(1);
  // A failed run returns an empty vector; without this check two failures would compare equal.
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one, run(8));
}

// A 10 × 6 source of (100, 100, 100, 255) in a canvas whose new pixels are all (90, 90, 90, 255): every
// seam difference is (10, 10, 10, 0), and so is every smoothed one.
TEST(ExtendFeather, OnlyTheEightColumnsBesideTheInputChange) {
  // With 20 new columns the blend ends inside the new area; with 3 the canvas ends first, and
  // writing all eight would run past the row.
  for (const std::uint32_t right : {20u, 3u}) {
    SCOPED_TRACE(right);
    const Geom geom{10, 6, 0, 0, right, 0};
    const RgbaRaster source = testing::solid(10, 6, {100, 100, 100, 255});
    RgbaRaster canvas = testing::solid(10 + right, 6, {90, 90, 90, 255});
    for (std::uint32_t y = 0; y < 6; ++y)
      std::copy_n(source.rgba.begin(), 40, canvas.rgba.begin() + std::ptrdiff_t{y} * canvas.width * 4);
    const RgbaRaster before = canvas;
    feather_seam(canvas, source, geom);

    // 90 + (9 − d) × 0.125 × 10 at distance d, rounded half away from 0: 100, 98.75, 97.5, 96.25, 95, 93.75,
    // 92.5 and 91.25.
    const std::uint8_t by_distance[9] = {100, 100, 99, 98, 96, 95, 94, 93, 91};
    for (std::uint32_t y = 0; y < 6; ++y) {
      for (std::uint32_t x = 0; x < canvas.width; ++x) {
        // Column 9 is the input's last, so column 10 is at distance 1 and takes the full
        // difference, while column 17 at distance 8 takes an eighth of it.
        const std::uint32_t d = x < 10 ? 0 : x - 9;
        const std::uint8_t value = d == 0 ? 100 : d <= 8 ? by_distance[d] : 90;
        EXPECT_EQ(testing::pixel(canvas, x, y), (std::vector<std::uint8_t>{value, value, value, 255}))
            << x << "," << y;
      }
    }
    // Three colour channels change in each touched pixel, and no blended value is 90. For 20
    // columns the count falls from 360 to 216; for 3 it falls from 54 to 0.
    EXPECT_EQ(
        std::count(canvas.rgba.begin(), canvas.rgba.end(), 90),
        std::count(before.rgba.begin(), before.rgba.end(), 90) - std::ptrdiff_t{6} * 3 * std::min(right, 8u));
  }
}

TEST(ExtendFeather, SmoothingAveragesNineEntriesWithTheEndsRepeated) {
  // Multiples of 9 keep the means whole: the first channel of entry 0 is 5 × 9 / 9 = 5 and its
  // last is 5 × 18 / 9 = 10.
  const std::vector<std::array<float, 4>> profile{{9, 0, 0, 18}, {0, 9, 0, 0}, {0, 0, 9, 0}};
  // Entry 0 sums the first entry five times, the second once and the third three times, and so on.
  const std::vector<std::array<float, 4>> expected{{5, 1, 3, 10}, {4, 1, 4, 8}, {3, 1, 5, 6}};
  EXPECT_EQ(smooth(profile), expected);
}

}  // namespace
}  // namespace lv_edit::extend
