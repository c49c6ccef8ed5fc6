// Annotations are drawn apart from the picture, several at once, and laid down on it in bands of rows:
// the pixels must be those of drawing every annotation straight onto the whole picture, one after the
// other, however many threads share the work and wherever the bands cut through an annotation.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <string>
#include <vector>

#include "font_faces.hpp"
#include "lv_annotate/render.hpp"
#include "lv_base/blake3.hpp"
#include "png_fixtures.hpp"
#include "raster/canvas.hpp"
#include "raster/draw/draw.hpp"
#include "raster/redaction/redaction.hpp"
#include "render_fixtures.hpp"

namespace lv_annotate::raster {
namespace {

using namespace testing;
using model::RedactionMethod;
using model::RedactionShape;

constexpr std::uint32_t kSceneWidth = 420, kSceneHeight = 300;

// An opaque picture with detail everywhere, so that mosaics, erasures and shadows have something to
// work on. Opaque, its premultiplied form is itself.
std::vector<std::uint8_t> busy_picture() {
  std::vector<std::uint8_t> rgba(std::size_t{kSceneWidth} * kSceneHeight * 4);
  for (std::uint32_t y = 0; y < kSceneHeight; ++y) {
    for (std::uint32_t x = 0; x < kSceneWidth; ++x) {
      std::uint8_t* p = &rgba[(std::size_t{y} * kSceneWidth + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7 + y);
      p[1] = static_cast<std::uint8_t>((x / 5 + y / 3) % 2 ? 230 : 40);
      p[2] = static_cast<std::uint8_t>(y * 3);
      p[3] = 255;
    }
  }
  return rgba;
}

// Every kind, turned and translucent ones among them, several reaching across the rows 64, 128, 192 and
// 256 and over the picture's edges, overlapping each other so that the order shows.
std::vector<Annotation> every_kind() {
  const Color red{230, 40, 40, 255}, blue{30, 90, 230, 160}, yellow{250, 220, 40, 200};
  std::vector<Annotation> list;
  list.push_back({Annotation::Image{"picture",
                                    {40, 50, 120, 90},
                                    png_data_url(solid_png(12, 9, {20, 200, 90, 255})),
                                    12.0,
                                    0.8,
                                    std::nullopt}});
  list.push_back({Annotation::Image{"picture unscaled",
                                    {300, 120, 12, 9},
                                    png_data_url(solid_png(12, 9, {200, 20, 90, 255})),
                                    std::nullopt,
                                    std::nullopt,
                                    std::nullopt}});
  Annotation::Arrow arrow{"arrow", {20, 20}, {200, 140}, {red, 9}, model::Point{150, 30}};
  list.push_back({arrow});
  Annotation::Rect rect{"rect", {100, 100, 160, 70}, model::Stroke{red, 6}, blue, 12, 25};
  list.push_back({rect});
  Annotation::Ellipse ellipse{"ellipse", {250, 40, 150, 110}, model::Stroke{red, 4}, yellow, -15};
  list.push_back({ellipse});
  Annotation::Text text{
      "text", {30, 180}, "Step 1: click here\nthen wait", red, 26, Color{255, 255, 255, 220}, 8};
  list.push_back({text});
  list.push_back({Annotation::Marker{"marker", {380, 250}, 12, red, 22}});
  Annotation::Stamp stamp{"stamp", {230, 250}, model::StampSymbol::check, red, 30, "Approved"};
  list.push_back({stamp});
  list.push_back({Annotation::Emoji{"emoji", {160, 240}, 90, "1f600", 20}});
  list.push_back({Annotation::Highlight{"highlight", {0, 118, 420, 22}, {255, 235, 0, 110}}});
  Annotation::Pen pen{"pen", {}, {Color{20, 160, 60, 255}, 7}};
  Annotation::Pen marker_pen{"highlighter", {}, {Color{255, 230, 0, 120}, 24}, true};
  for (int k = 0; k < 50; ++k) {
    pen.points.push_back({10 + k * 8.0, 60 + 40 * std::sin(k * 0.3)});
    marker_pen.points.push_back({400 - k * 7.0, 200 + 50 * std::cos(k * 0.2)});
  }
  list.push_back({pen});
  list.push_back({marker_pen});
  list.push_back(redaction("solid", {330, 180, 60, 30}));
  list.push_back(redaction("mosaic", {60, 110, 140, 40}, RedactionMethod::pixelate));
  list.push_back(
      redaction("round mosaic", {200, 170, 90, 50}, RedactionMethod::pixelate, RedactionShape::ellipse));
  list.push_back(redaction("erased", {10, 240, 70, 45}, RedactionMethod::erase));
  list.push_back(
      redaction("round erasure", {270, 60, 80, 60}, RedactionMethod::erase, RedactionShape::ellipse));
  list.push_back(filled_rect("over the edge", {-20, 270, 120, 60}, {90, 20, 160, 255}));
  return list;
}

bool is_kind_drawn_directly(const Annotation& a) {
  return !std::holds_alternative<Annotation::Image>(a.kind) &&
         !std::holds_alternative<Annotation::Redaction>(a.kind);
}

// One annotation's marks, drawn on a canvas of the picture's size.
Marks marks_of(const Annotation& annotation, const text::FontSet& fonts) {
  Canvas canvas(kSceneWidth, kSceneHeight);
  std::vector<std::string> warnings;
  bool font_warned = false;
  draw(canvas, annotation, fonts, warnings, font_warned);
  return std::move(canvas.marks);
}

std::vector<std::uint8_t> drawn_on_one_thread(const std::vector<Annotation>& list,
                                              const text::FontSet& fonts) {
  Pixmap picture{kSceneWidth, kSceneHeight, busy_picture()};
  for (const Annotation& a : list) {
    if (std::holds_alternative<Annotation::Image>(a.kind)) marks_of(a, fonts).lay_down(picture, RowSpan{});
  }
  RenderReport ignored;
  std::vector<PixelBox> solid_boxes;
  for (const bool solid : {false, true}) {
    for (const Annotation& a : list) {
      const auto* r = std::get_if<Annotation::Redaction>(&a.kind);
      if (r && (r->method == RedactionMethod::solid) == solid)
        apply_redaction(picture, *r, ignored, solid_boxes);
    }
  }
  for (const Annotation& a : list) {
    if (is_kind_drawn_directly(a)) marks_of(a, fonts).lay_down(picture, RowSpan{});
  }
  return picture.data;
}

// The picture as one thread drawing straight onto it makes it: pictures, the redactions, the rest. One
// thread indeed: a redaction splits its own rows across the threads it is given.
std::vector<std::uint8_t> drawn_one_by_one(const std::vector<Annotation>& list, const text::FontSet& fonts) {
  return tbb::task_arena(1).execute([&] { return drawn_on_one_thread(list, fonts); });
}

std::size_t differing_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); i += 4) {
    count += !std::equal(&a[i], &a[i] + 4, &b[i]);
  }
  return count;
}

TEST(BandedRender, EveryKindLaidDownInBandsGivesThePixelsOfOneWholeLayingDown) {
  const auto& fonts = text::testing::dejavu_bold_fonts();
  for (const Annotation& a : every_kind()) {
    if (!is_kind_drawn_directly(a) && !std::holds_alternative<Annotation::Image>(a.kind)) continue;
    SCOPED_TRACE(a.id());
    const Marks marks = marks_of(a, fonts);
    ASSERT_FALSE(marks.empty());
    Pixmap whole{kSceneWidth, kSceneHeight, busy_picture()};
    marks.lay_down(whole, RowSpan{});
    ASSERT_NE(whole.data, busy_picture());
    for (const std::uint32_t band_rows : {1u, 7u, 64u, 299u}) {
      SCOPED_TRACE(band_rows);
      Pixmap banded{kSceneWidth, kSceneHeight, busy_picture()};
      // Bands in a scrambled order: each must stand on its own.
      for (std::uint32_t first = 0; first < kSceneHeight; first += band_rows) {
        const std::uint32_t mirrored = (kSceneHeight - first - 1) / band_rows * band_rows;
        marks.lay_down(banded, {mirrored, mirrored + band_rows});
      }
      EXPECT_EQ(differing_pixels(banded.data, whole.data), 0u);
    }
  }
}

TEST(BandedRender, RenderGivesTheOneByOnePixelsAndReportOnAnyNumberOfThreads) {
  const auto& fonts = text::testing::dejavu_bold_fonts();
  const std::vector<Annotation> list = every_kind();
  const std::vector<std::uint8_t> expected = drawn_one_by_one(list, fonts);
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    std::vector<std::uint8_t> rgba = busy_picture();
    tbb::task_arena arena(threads);
    const auto report = arena.execute([&] { return render_in_place(kSceneWidth, kSceneHeight, rgba, list, fonts); });
    ASSERT_TRUE(report);
    EXPECT_EQ(differing_pixels(rgba, expected), 0u);
    EXPECT_EQ(report->drawn, list.size());
    EXPECT_TRUE(report->warnings.empty()) << report->warnings.front();
    EXPECT_TRUE(report->redactions_verified);
  }
}

TEST(BandedRender, WarningsKeepTheirOrderAndTheMissingFontIsToldOnceOnAnyNumberOfThreads) {
  std::vector<Annotation> list;
  for (int i = 0; i < 40; ++i) {
    const std::string id = "t" + std::to_string(i);
    list.push_back({Annotation::Text{id, {10.0 + i, 10.0 + i}, "a", {0, 0, 0, 255}, 12, std::nullopt, 0}});
    list.push_back({Annotation::Emoji{"e" + std::to_string(i), {50, 50}, 20, "no such emoji", 0}});
    list.push_back({Annotation::Marker{"m" + std::to_string(i), {30, 30}, 1, {0, 0, 0, 255}, 10}});
  }
  list.push_back(redaction("late solid", {5, 5, 10, 10}));
  list.insert(list.begin(), {Annotation::Image{"bad picture",
                                               {0, 0, 10, 10},
                                               "data:image/png;base64,AAAA",
                                               std::nullopt,
                                               std::nullopt,
                                               std::nullopt}});
  std::vector<std::string> expected{"bad picture: skipped (invalid image data)",
                                    "no font available: text and marker numbers skipped"};
  for (int i = 0; i < 40; ++i) expected.push_back("e" + std::to_string(i) + ": skipped (unknown emoji)");
  const text::FontSet no_fonts;
  for (const int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    std::vector<std::uint8_t> rgba = picture(60, 60, {255, 255, 255, 255});
    tbb::task_arena arena(threads);
    const auto report = arena.execute([&] { return render_in_place(60, 60, rgba, list, no_fonts); });
    ASSERT_TRUE(report);
    EXPECT_EQ(report->warnings, expected);
    EXPECT_EQ(report->drawn, 41u);  // the markers, drawn without their numbers, and the redaction
  }
}

// Redactions that share a pixel keep their list order, the others may run side by side: a chain of
// mosaics each overlapping the one before, erasures growing from a mosaic, from an erasure and from a
// ring's far side, a solid one over an erasure, all over a pasted picture, and between them some whose
// bounds give warnings.
std::vector<Annotation> meeting_redactions() {
  std::vector<Annotation> list;
  list.push_back(filled_rect("over", {150, 100, 120, 60}, {250, 20, 20, 190}));
  for (int k = 0; k < 14; ++k) {
    const double x = 5 + 27 * k;
    list.push_back(redaction("chain" + std::to_string(k), {x, 200.5, 28.5, 30}, RedactionMethod::pixelate,
                             k % 2 ? RedactionShape::ellipse : RedactionShape::rect));
  }
  list.push_back(redaction("erased from the chain", {40, 230.5, 80, 40}, RedactionMethod::erase));
  list.push_back(redaction("solid over the erasure", {60, 225, 20, 20}));
  list.push_back(redaction("no bounds", {10, 10, 0, 10}));
  list.push_back(redaction("mosaic", {60, 110, 140, 40}, RedactionMethod::pixelate));
  list.push_back(redaction("erased beside the mosaic", {200, 112, 50, 36}, RedactionMethod::erase));
  list.push_back(redaction("off the picture", {-80, 40, 30, 30}));
  list.push_back(redaction("ring reaching the erasure", {251, 100, 40, 40}, RedactionMethod::erase,
                           RedactionShape::ellipse));
  list.push_back(redaction("nan", {std::nan(""), 40, 30, 30}, RedactionMethod::pixelate));
  list.push_back(redaction("alone", {330, 20, 60, 40}, RedactionMethod::erase, RedactionShape::ellipse));
  list.push_back({Annotation::Image{"picture under",
                                    {90, 90, 200, 150},
                                    png_data_url(solid_png(20, 15, {20, 200, 90, 200})),
                                    std::nullopt,
                                    std::nullopt,
                                    std::nullopt}});
  return list;
}

TEST(BandedRender, RedactionsThatMeetKeepTheirOrderAndWarningsOnAnyNumberOfThreads) {
  const auto& fonts = text::testing::dejavu_bold_fonts();
  const std::vector<Annotation> list = meeting_redactions();
  const std::vector<std::uint8_t> expected = drawn_one_by_one(list, fonts);
  // The mosaics and erasures first, then the solid ones, each pass in list order.
  const std::vector<std::string> warnings{
      "nan: skipped (invalid bounds)",
      "solid redaction has invalid or empty bounds and was not applied",
      "no bounds: skipped (invalid bounds)",
      "redaction lies entirely outside the image",
  };
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    for (int round = 0; round < 3; ++round) {
      std::vector<std::uint8_t> rgba = busy_picture();
      tbb::task_arena arena(threads);
      const auto report = arena.execute([&] { return render_in_place(kSceneWidth, kSceneHeight, rgba, list, fonts); });
      ASSERT_TRUE(report);
      EXPECT_EQ(differing_pixels(rgba, expected), 0u);
      EXPECT_EQ(report->drawn, list.size() - 3);
      EXPECT_EQ(report->warnings, warnings);
      EXPECT_FALSE(report->redactions_verified);
    }
  }
}

// A large redaction is worked out in groups of rows on several cores at once; each method over most of
// the picture, and a chain of them, must come out as on one core.
TEST(BandedRender, LargeRedactionsGiveTheSameBytesOnAnyNumberOfThreads) {
  const text::FontSet no_fonts;
  const std::vector<Annotation> list{
      redaction("mosaic", {3.5, 2, 410, 150}, RedactionMethod::pixelate),
      redaction("round mosaic", {10, 140, 400, 155.5}, RedactionMethod::pixelate, RedactionShape::ellipse),
      redaction("erased", {20.5, 30, 250, 250}, RedactionMethod::erase),
      redaction("round erasure", {100, 10.5, 310, 280}, RedactionMethod::erase, RedactionShape::ellipse),
      redaction("solid", {50, 50, 300, 200}, RedactionMethod::solid),
  };
  const auto painted = [&](int threads) {
    std::vector<std::uint8_t> rgba = busy_picture();
    tbb::task_arena arena(threads);
    EXPECT_TRUE(arena.execute([&] { return render_in_place(kSceneWidth, kSceneHeight, rgba, list, no_fonts); }));
    return rgba;
  };
  const std::vector<std::uint8_t> one_core = painted(1);
  ASSERT_NE(one_core, busy_picture());
  for (const int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    for (int round = 0; round < 3; ++round) EXPECT_EQ(differing_pixels(painted(threads), one_core), 0u);
  }
}

std::string hex(const lv_base::Blake3Digest& digest) {
  std::string out;
  for (const std::uint8_t byte : digest) out += fmt::format("{:02x}", byte);
  return out;
}

// The drawing's arithmetic is fixed down to the rounding of each channel, so work on its speed must not
// change a byte: the whole scene, over an opaque picture and over a translucent one (the premultiplied
// paths), hashed. A deliberate change of the drawing updates these digests.
TEST(BandedRender, EveryKindStillDrawsTheSameBytes) {
  const auto& fonts = text::testing::dejavu_bold_fonts();
  std::vector<std::uint8_t> opaque = busy_picture();
  std::vector<std::uint8_t> translucent = busy_picture();
  for (std::size_t i = 3; i < translucent.size(); i += 4)
    translucent[i] = static_cast<std::uint8_t>(i * 13 % 256);
  ASSERT_TRUE(render_in_place(kSceneWidth, kSceneHeight, opaque, every_kind(), fonts));
  ASSERT_TRUE(render_in_place(kSceneWidth, kSceneHeight, translucent, every_kind(), fonts));
  EXPECT_EQ(hex(lv_base::blake3(opaque)), "fbc0e60f3c03b134d9f8f324343c35b5d0e4696f3c0491b0c5a7f1e298ed22df");
  EXPECT_EQ(hex(lv_base::blake3(translucent)),
            "5d626631549f9a4e10f763e538a40c13af1f085cb4bbdfba70a185a6c7e56622");
}

}  // namespace
}  // namespace lv_annotate::raster
