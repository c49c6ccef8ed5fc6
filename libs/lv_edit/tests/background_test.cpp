// Background removal: the method choice and its notes, the flat fill from the border with its
// tolerance, connectivity and feathered edge, the mask method through a stand-in back end, and
// cancellation.

#include "lv_edit/background.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "edit_reports.hpp"
#include "lv_edit/apply.hpp"
#include "pictures.hpp"

namespace lv_edit {
namespace {

using testing::failure_text;
using testing::kLimit;
using testing::pixel;
using testing::RecordingContext;
using testing::Report;
using testing::Rgba;
using testing::solid;
using Bytes = std::vector<std::uint8_t>;
using Notes = std::vector<std::string>;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// Fills the half-open rectangle from (x0, y0) up to but not including (x1, y1), overwriting alpha
// too instead of blending. There is no clipping, so the rectangle must lie inside the picture.
void paint(RgbaRaster& picture, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
           const Rgba& colour) {
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x)
      std::copy(colour.begin(), colour.end(),
                picture.rgba.begin() + (std::size_t{y} * picture.width + x) * 4);
}

Bytes alphas_of_row(const RgbaRaster& picture, std::uint32_t y) {
  Bytes alphas;
  for (std::uint32_t x = 0; x < picture.width; ++x) alphas.push_back(pixel(picture, x, y)[3]);
  return alphas;
}

// Skips every fourth byte, the alpha, so that a test can show that removal changes alpha alone.
Bytes colours_only(const RgbaRaster& picture) {
  Bytes rgb;
  for (std::size_t i = 0; i < picture.rgba.size(); ++i)
    if (i % 4 != 3) rgb.push_back(picture.rgba[i]);
  return rgb;
}

// The colour is passed as ready text such as "255, 255, 255", and the whole sentence must match
// the produced note exactly, down to the spaces and the final full stop.
std::string flat_note(const char* colour, int tolerance) {
  return "Background removed by border flood fill (flat), colour rgb(" + std::string(colour) +
         "), tolerance " + std::to_string(tolerance) + ".";
}
// Caveats follow the method's note in a fixed order: the rough border first, then almost nothing
// or almost everything removed. The tests compare whole lists, so the order counts.
const std::string kRough = "Caveat: the border is not uniform; the result may be rough.";
const std::string kNothing = "Caveat: almost nothing was removed; the background may not be plain.";
const std::string kEverything =
    "Caveat: almost everything was removed; the subject may match the background.";

// The flat method does not consult a mask back end, so the system's own serves to fill the
// parameter.
EditResult flat(const RgbaRaster& picture, RecordingContext& rec) {
  return background::remove_background(picture, RemoveBackgroundMethod::flat, kLimit, rec.context(),
                                       vision::system_mask_backend());
}

// A mask back end that answers what the test gives it.
class FakeMasks final : public vision::MaskBackend {
 public:
  using Answer = std::function<std::expected<vision::ForegroundMask, EditError>(const RgbaRaster&)>;
  explicit FakeMasks(Answer answer) : answer_(std::move(answer)) {}
  // Being available makes the automatic method try the mask before it thinks of the fill.
  bool available() const override { return true; }
  std::expected<vision::ForegroundMask, EditError> foreground_mask(const RgbaRaster& picture,
                                                                   const EditContext&) const override {
    ++calls;
    return answer_(picture);
  }
  // Mutable because foreground_mask is const; tests read the count to prove when the mask was or
  // was not asked for.
  mutable int calls = 0;

 private:
  Answer answer_;
};

TEST(FlatFill, ASubjectOnAPlainBorderKeepsItsPixelsAndGetsASoftEdge) {
  // An 8 × 8 subject on white; row 7 crosses its middle, where every vertical tap sees the subject.
  struct Case {
    std::uint8_t alpha;
    Bytes row7;
  };
  // The edge values are close to 1/16, 5/16, 11/16 and 15/16 of the original alpha, the running
  // sums of the weights 1, 4, 6, 4, 1. The subject starts at column 4, so the ramp covers two
  // pixels outside it and two inside. With alpha 200 the same shares are 12.5, 62.5, 137.5 and
  // 187.5, stored as 13, 63, 138 and 188.
  const Case cases[] = {
      {255, {0, 0, 16, 80, 176, 240, 255, 255, 255, 255, 240, 176, 80, 16, 0, 0}},
      {200, {0, 0, 13, 63, 138, 188, 200, 200, 200, 200, 188, 138, 63, 13, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.alpha});
    RgbaRaster picture = solid(16, 14, {255, 255, 255, c.alpha});
    paint(picture, 4, 3, 12, 11, {0, 0, 0, c.alpha});
    RecordingContext rec;
    auto removed = flat(picture, rec);
    ASSERT_TRUE(removed) << removed.error().text();
    EXPECT_EQ(removed->notes, Notes{flat_note("255, 255, 255", 16)});
    EXPECT_EQ(alphas_of_row(removed->picture, 7), c.row7);
    // The subject begins at row 3 and the feathering reaches two rows, so the top row is fully
    // clear.
    EXPECT_EQ(alphas_of_row(removed->picture, 0), Bytes(16, 0));
    EXPECT_EQ(colours_only(removed->picture), colours_only(picture));
  }
}

TEST(FlatFill, ANoisyBorderWithinToleranceIsRemovedAllTheSame) {
  // Every third pixel is 10 greener: the median stays (120, 130, 140), p90 is 10 and the tolerance 27,
  // wide enough for the scattered pixels 20 away too.
  RgbaRaster picture = solid(30, 30, {120, 130, 140, 255});
  for (std::uint32_t y = 0; y < 30; ++y)
    for (std::uint32_t x = 0; x < 30; ++x)
      if ((x + y) % 3 == 0) paint(picture, x, y, x + 1, y + 1, {120, 140, 140, 255});
  paint(picture, 3, 20, 4, 21, {120, 150, 140, 255});
  paint(picture, 25, 4, 26, 5, {100, 130, 140, 255});
  // The subject covers columns and rows 10 to 19. Two pixels on either side of its outline are
  // feathered, so the loops below check only what lies outside 8 to 21 and inside 12 to 17.
  paint(picture, 10, 10, 20, 20, {250, 20, 20, 255});
  RecordingContext rec;
  auto removed = flat(picture, rec);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->notes, Notes{flat_note("120, 130, 140", 27)});
  for (std::uint32_t y = 0; y < 30; ++y) {
    for (std::uint32_t x = 0; x < 30; ++x) {
      const bool background = x < 8 || x > 21 || y < 8 || y > 21;
      const bool subject_core = x >= 12 && x < 18 && y >= 12 && y < 18;
      if (background) {
        EXPECT_EQ(pixel(removed->picture, x, y)[3], 0) << x << "," << y;
      }
      if (subject_core) {
        EXPECT_EQ(pixel(removed->picture, x, y)[3], 255) << x << "," << y;
      }
    }
  }
}

// The stripe holds 8 of the 56 border pixels, about 14 %. That is too few to move the median from
// white but enough to put the 90th percentile at full black, which drives the tolerance to its cap
// of 64 and adds the caveat.
TEST(FlatFill, ASubjectReachingTheBorderStaysAndTheBorderIsCalledRough) {
  RgbaRaster picture = solid(16, 14, kWhite);
  paint(picture, 6, 0, 10, 14, kBlack);  // a stripe from the top edge to the bottom edge
  RecordingContext rec;
  auto removed = flat(picture, rec);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->notes, (Notes{flat_note("255, 255, 255", 64), kRough}));
  // Rows 0 and 13 must look like the middle one: the feathering treats the picture as continuing
  // past its edge, so the stripe does not fade at the top and bottom.
  for (std::uint32_t y : {0u, 6u, 13u})
    EXPECT_EQ(alphas_of_row(removed->picture, y),
              (Bytes{0, 0, 0, 0, 16, 80, 176, 240, 240, 176, 80, 16, 0, 0, 0, 0}));
}

TEST(FlatFill, OnlyEdgeNeighboursJoinTheBackground) {
  // A white hole inside a ring, and white pixels that meet the outside only at a corner, all stay: their
  // results equal those of the same picture with them painted black.
  RgbaRaster picture = solid(20, 20, kWhite);
  paint(picture, 5, 5, 15, 15, kBlack);
  for (std::uint32_t x : {5u, 14u}) {
    for (std::uint32_t y : {5u, 14u}) paint(picture, x, y, x + 1, y + 1, kWhite);  // open corners
  }
  // Copied after the corners are opened and before the enclosed white is added, so the two
  // pictures differ only in pixels the fill must not reach. From here on the name hides the
  // solid() helper in this test.
  RgbaRaster solid = picture;
  paint(picture, 8, 8, 12, 12, kWhite);  // the hole
  // Pixel (6, 6) touches the open corner (5, 5) only diagonally, and its edge neighbours (5, 6)
  // and (6, 5) are black. A fill that also stepped diagonally would leak in here.
  for (std::uint32_t x : {6u, 13u}) {
    for (std::uint32_t y : {6u, 13u}) paint(picture, x, y, x + 1, y + 1, kWhite);  // diagonal to them
  }
  RecordingContext rec;
  auto with_holes = flat(picture, rec);
  auto without = flat(solid, rec);
  ASSERT_TRUE(with_holes && without);
  EXPECT_EQ(with_holes->notes, without->notes);
  for (std::uint32_t y = 0; y < 20; ++y)
    EXPECT_EQ(alphas_of_row(with_holes->picture, y), alphas_of_row(without->picture, y)) << y;
  EXPECT_EQ(pixel(with_holes->picture, 9, 9)[3], 255);
}

TEST(FlatFill, TheMedianAndThePercentileSetColourToleranceAndCaveats) {
  struct Case {
    const char* what;
    RgbaRaster picture;
    Notes notes;
    Bytes alphas;  // of the first row
  };
  // Every third border pixel `step` redder than (100, 100, 100): p90 is `step`.
  auto speckled = [](std::uint8_t step) {
    // A third of the border is off by `step`, more than the tenth that the 90th percentile
    // ignores, yet less than the half needed to move the median. The black square stays three
    // pixels from the border, so it neither counts there nor feathers into the first row.
    RgbaRaster picture = solid(10, 10, {100, 100, 100, 255});
    for (std::uint32_t y = 0; y < 10; ++y)
      for (std::uint32_t x = 0; x < 10; ++x)
        if ((x + y) % 3 == 0)
          paint(picture, x, y, x + 1, y + 1, {static_cast<std::uint8_t>(100 + step), 100, 100, 255});
    paint(picture, 3, 3, 7, 7, kBlack);
    return picture;
  };
  const Bytes gone(10, 0);
  // The tolerances fit 1.5 × p90 + 12, rounded and kept within 16 to 64: a p90 of 8 gives 24, 25
  // gives 49.5 and so 50, and 40 gives 72, capped at 64. The rough caveat starts between 24 and
  // 25. With an even count the upper middle value is the median, taken per channel: reds 10 to 40
  // give 30, and red with blue gives a magenta that no pixel is near. In the single row the last
  // pixel repeats past the edge, hence 176 there.
  const Case cases[] = {
      {"p90 8", speckled(8), {flat_note("100, 100, 100", 24)}, gone},
      {"p90 24", speckled(24), {flat_note("100, 100, 100", 48)}, gone},
      {"p90 25", speckled(25), {flat_note("100, 100, 100", 50), kRough}, gone},
      {"p90 40", speckled(40), {flat_note("100, 100, 100", 64), kRough}, gone},
      {"one pixel", RgbaRaster{1, 1, {9, 8, 7, 200}}, {flat_note("9, 8, 7", 16), kEverything}, {0}},
      {"reds 10 20 30 40",
       RgbaRaster{2, 2, {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255}},
       {flat_note("30, 0, 0", 42), kEverything},
       {0, 0}},
      {"red beside blue",
       RgbaRaster{2, 2, {255, 0, 0, 9, 0, 0, 255, 9, 255, 0, 0, 9, 0, 0, 255, 9}},
       {flat_note("255, 0, 255", 64), kRough, kNothing},
       {9, 9}},
      {"one row",
       RgbaRaster{3, 1, {5, 5, 5, 255, 5, 5, 5, 255, 200, 200, 200, 255}},
       {flat_note("5, 5, 5", 64), kRough},
       {16, 80, 176}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingContext rec;
    auto removed = flat(c.picture, rec);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->notes, c.notes);
    EXPECT_EQ(alphas_of_row(removed->picture, 0), c.alphas);
    // Nothing filled, nothing to feather: the bar never moves.
    if (c.notes.back() == kNothing) {
      EXPECT_EQ(rec.reports(), std::vector<Report>{});
    }
  }
}

// One zero side is enough to make a picture empty, whatever the other says.
TEST(FlatFill, AnEmptyPictureIsRefused) {
  RecordingContext rec;
  EXPECT_EQ(failure_text(flat(RgbaRaster{0, 5, {}}, rec)), "invalid edit: image is empty");
}

TEST(FlatFill, ProgressRunsThroughTheFillAndTheFeathering) {
  // The black square leaves 10,000 - 400 = 9,600 pixels to fill. Those 400 are never counted,
  // which is why the bar stops at 19,600 of 20,000.
  RgbaRaster picture = solid(100, 100, kWhite);
  paint(picture, 40, 40, 60, 60, kBlack);
  RecordingContext rec;
  ASSERT_TRUE(flat(picture, rec));
  const auto reports = rec.reports();
  ASSERT_FALSE(reports.empty());
  // The fill of 9600 pixels ticks once, at its end: 48 % of twice the picture. Each feathered row then
  // counts half a row, so the bar ends at 98 %.
  EXPECT_EQ(reports.front(), (Report{0.48f, "Finding background"}));
  // The largest fraction is checked instead of the last one, so the test does not depend on the
  // order in which feathered rows report.
  float highest = 0;
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].stage, "Feathering edge");
    highest = std::max(highest, reports[i].fraction);
  }
  EXPECT_LE(reports.size(), 1u + 50u);  // at most one report per whole percent
  EXPECT_EQ(highest, 0.98f);
}

TEST(FlatFill, ACancelIsSeenAtAFillTickAndInTheFeathering) {
  // Over 2^20 plain pixels: the fill ticks once on the way and once at the end.
  const RgbaRaster large = solid(1100, 1000, kWhite);
  RecordingContext during_fill;
  // The single report expected below shows that the fill stopped at its first tick and did not run
  // on to the second.
  during_fill.cancel_at("Finding background");
  EXPECT_EQ(flat(large, during_fill), std::unexpected(EditError::cancelled()));
  // 954 rows make the first 2^20 pixels: 1,049,400 of twice 1.1 million.
  EXPECT_EQ(during_fill.reports(), (std::vector<Report>{{0.477f, "Finding background"}}));

  RecordingContext feathering;
  feathering.cancel_at("Feathering edge");
  // At 15,000 pixels the fill passes its only tick undisturbed, so the cancel can take effect only
  // in the later stage.
  EXPECT_EQ(flat(solid(50, 300, kWhite), feathering), std::unexpected(EditError::cancelled()));
}

// Asking for the mask by name is an error here, whereas the automatic method moves on to the fill.
// Its only note is the fill's own: a missing back end is not worth a message, unlike one that was
// tried and failed.
TEST(RemoveBackground, OnThisSystemVisionIsUnavailableAndAutoFillsWithoutAWord) {
  RgbaRaster picture = solid(16, 14, kWhite);
  paint(picture, 4, 3, 12, 11, kBlack);
  std::atomic<bool> cancel{false};
  EditContext context{[](float, std::string_view) {}, cancel};
  EXPECT_EQ(background_methods(), std::vector<RemoveBackgroundMethod>{RemoveBackgroundMethod::flat});
  EXPECT_EQ(failure_text(apply(picture, EditOp{EditOp::RemoveBackground{RemoveBackgroundMethod::vision}},
                               kLimit, context)),
            "unavailable: background removal with a subject mask is not available on this system");
  auto automatic =
      apply(picture, EditOp{EditOp::RemoveBackground{RemoveBackgroundMethod::automatic}}, kLimit, context);
  ASSERT_TRUE(automatic);
  EXPECT_EQ(automatic->notes, Notes{flat_note("255, 255, 255", 16)});
}

TEST(RemoveBackground, AutoFallsBackToTheFillWithANoteWhenTheMaskFails) {
  RgbaRaster picture = solid(16, 14, kWhite);
  paint(picture, 4, 3, 12, 11, kBlack);
  RecordingContext rec;
  // Available but failing, which is what separates this from a system without a back end: the
  // automatic result must now carry the reason, with the error's full text in brackets, ahead of
  // the fill's note.
  const FakeMasks nobody(
      [](const RgbaRaster&) { return std::unexpected(EditError::failed("No foreground subject found")); });
  auto automatic = background::remove_background(picture, RemoveBackgroundMethod::automatic, kLimit,
                                                 rec.context(), nobody);
  ASSERT_TRUE(automatic);
  EXPECT_EQ(
      automatic->notes,
      (Notes{
          "The subject mask did not work (edit failed: No foreground subject found); used the flat fill instead.",
          flat_note("255, 255, 255", 16)}));
  EXPECT_EQ(alphas_of_row(automatic->picture, 0), Bytes(16, 0));
  // "vision" has no fallback.
  EXPECT_EQ(
      background::remove_background(picture, RemoveBackgroundMethod::vision, kLimit, rec.context(), nobody),
      std::unexpected(EditError::failed("No foreground subject found")));
  // A cancel while masking is not a failure to fall back from.
  const FakeMasks cancelled([](const RgbaRaster&) { return std::unexpected(EditError::cancelled()); });
  RecordingContext already;
  already.cancel = true;
  EXPECT_EQ(background::remove_background(picture, RemoveBackgroundMethod::automatic, kLimit,
                                          already.context(), nobody),
            std::unexpected(EditError::cancelled()));
  // One call came from the automatic run and one from the run by name.
  EXPECT_EQ(nobody.calls, 2);  // the mask was not asked for once the flag was set
  EXPECT_TRUE(already.reports().empty());
  EXPECT_EQ(background::remove_background(picture, RemoveBackgroundMethod::automatic, kLimit, rec.context(),
                                          cancelled),
            std::unexpected(EditError::cancelled()));
}

TEST(RemoveBackground, TheMaskScalesAlphaRoundingHalvesUp) {
  const RgbaRaster picture{4, 1, {10, 20, 30, 255, 10, 20, 30, 2, 10, 20, 30, 200, 10, 20, 30, 200}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One value per pixel, each a different case: 255 × 0.5 = 127.5 becomes 128, 2 × 0.25 = 0.5
  // becomes 1, 7.0 is clamped to 1 and keeps 200, and NaN counts as 0.
  const FakeMasks masks([&](const RgbaRaster&) { return vision::ForegroundMask{0.5f, 0.25f, 7.0f, nan}; });
  RecordingContext rec;
  auto masked =
      background::remove_background(picture, RemoveBackgroundMethod::vision, kLimit, rec.context(), masks);
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked->picture.rgba, (Bytes{10, 20, 30, 128, 10, 20, 30, 1, 10, 20, 30, 200, 10, 20, 30, 0}));
  EXPECT_EQ(masked->notes, Notes{"Background removed with a subject mask."});
  // The mask method reports once and has no feathering stage of its own.
  EXPECT_EQ(rec.reports(), (std::vector<Report>{{0.05f, "Removing background (subject mask)"}}));

  const FakeMasks keep_all([](const RgbaRaster& p) { return vision::ForegroundMask(p.pixel_count(), 1.0f); });
  // Zero, a negative value and NaN all end as alpha 0, so this mask counts as removing everything.
  const FakeMasks keep_none([&](const RgbaRaster&) {
    return vision::ForegroundMask{0.0f, -3.0f, nan, 0.0f};
  });
  // Three values for four pixels: the length must be checked before the mask is applied, or the
  // last pixel would read past its end.
  const FakeMasks short_mask([](const RgbaRaster&) { return vision::ForegroundMask(3, 1.0f); });
  EXPECT_EQ(
      background::remove_background(picture, RemoveBackgroundMethod::vision, kLimit, rec.context(), keep_all)
          ->notes,
      (Notes{"Background removed with a subject mask.", kNothing}));
  EXPECT_EQ(
      background::remove_background(picture, RemoveBackgroundMethod::vision, kLimit, rec.context(), keep_none)
          ->notes,
      (Notes{"Background removed with a subject mask.", kEverything}));
  EXPECT_EQ(background::remove_background(picture, RemoveBackgroundMethod::vision, kLimit, rec.context(),
                                          short_mask),
            std::unexpected(EditError::failed("the subject mask has the wrong size")));
}

// A picture of exactly 200 pixels passes at 200 and fails at 199, whichever method is asked for.
TEST(RemoveBackground, ThePixelLimitComesFirst) {
  const RgbaRaster picture = solid(20, 10, kWhite);
  const FakeMasks masks([](const RgbaRaster& p) { return vision::ForegroundMask(p.pixel_count(), 1.0f); });
  RecordingContext rec;
  for (RemoveBackgroundMethod method :
       {RemoveBackgroundMethod::automatic, RemoveBackgroundMethod::vision, RemoveBackgroundMethod::flat}) {
    SCOPED_TRACE(std::string(name_of(method)));
    EXPECT_EQ(background::remove_background(picture, method, 199, rec.context(), masks),
              std::unexpected(EditError::too_large(20, 10, 199)));
    EXPECT_TRUE(background::remove_background(picture, method, 200, rec.context(), masks));
  }
  // Only the automatic and the mask runs at limit 200 reached the back end. The three refused runs
  // stopped before it, and the flat method never asks.
  EXPECT_EQ(masks.calls, 2);
}

}  // namespace
}  // namespace lv_edit
