/*
 * Paints lists of annotations onto pictures of known pixels through render and render_in_place,
 * then compares the bytes, the error message or the report with exact expectations. Straight-alpha
 * RGBA bytes go in, pass through premultiplied alpha, and come back in the same buffer, which a
 * test then samples with at. The result holds either a report or an error, so a test asserts which
 * one it got before it reads either. The report carries the number drawn, the warnings and whether
 * the redactions were verified. Painting order is not list order: a redaction goes beneath a
 * rectangle or text listed before it.
 */
#include "lv_annotate/render.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>

#include "font_faces.hpp"
#include "render_fixtures.hpp"

namespace lv_annotate::raster {
namespace {

using namespace testing;
using model::RedactionMethod;

// What a solid redaction leaves behind. It is compared exactly, so even a faint trace of the
// picture below or a softened edge would fail.
constexpr Rgba kBlack{0, 0, 0, 255};

// The limit is inclusive: 5001 annotations are refused outright rather than cut down to 5000, and
// 5000 are accepted.
TEST(Render, RefusesMoreThan5000AnnotationsAndLeavesTheBufferAlone) {
  // A translucent colour shows even a conversion without any drawing: at alpha 40 a red of 10
  // premultiplies to 2 and comes back as 13.
  auto rgba = picture(2, 2, {10, 20, 30, 40});
  const auto before = rgba;
  std::vector<Annotation> many(5001, highlight("h", {0, 0, 2, 2}, kOpaqueRed));
  const auto refused = render(2, 2, rgba, many, kNoFonts);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "5001 annotations exceed the limit of 5000");
  EXPECT_EQ(rgba, before);

  // The refused call left the buffer as it was, so the same one serves for the call at exactly
  // 5000.
  many.pop_back();
  const auto accepted = render(2, 2, rgba, many, kNoFonts);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->drawn, 5000u);
}

// The length must be width x height x 4 exactly, so one byte too many is refused like one too few.
// The last case has a pixel count that still fits 64 bits, but four times it does not; the
// expected length then stops at the largest 64-bit value instead of wrapping round to a small one
// that a short buffer might match.
TEST(Render, RefusesABufferOfTheWrongLength) {
  struct Case {
    std::uint32_t width, height;
    std::size_t length;
    const char* message;
  };
  const Case cases[] = {
      {2, 2, 15, "pixel buffer has 15 bytes, expected 16 for 2x2 RGBA"},
      {2, 2, 17, "pixel buffer has 17 bytes, expected 16 for 2x2 RGBA"},
      // A pixel count whose byte count overflows 64 bits.
      {UINT32_MAX, UINT32_MAX, 4,
       "pixel buffer has 4 bytes, expected 18446744073709551615 for 4294967295x4294967295 RGBA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The filler 7 makes any write visible when the buffer is compared after the refusal.
    std::vector<std::uint8_t> rgba(c.length, 7);
    const auto result = render(c.width, c.height, rgba, std::vector<Annotation>{}, kNoFonts);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.message);
    EXPECT_EQ(rgba, std::vector<std::uint8_t>(c.length, 7));
  }
}

// A width of 0 makes the expected length 0, so the empty vector passes the length check whatever
// the height. The warning appears only when there was something to draw, and the redactions count
// as verified because none was left unapplied.
TEST(Render, AnEmptyPictureIsNotAnError) {
  std::vector<std::uint8_t> none;
  const std::vector<Annotation> one{highlight("h", {0, 0, 1, 1}, kOpaqueRed)};
  const auto with = render(0, 5, none, one, kNoFonts);
  ASSERT_TRUE(with);
  EXPECT_EQ(with->warnings, std::vector<std::string>{"empty image: nothing drawn"});
  EXPECT_EQ(with->drawn, 0u);
  EXPECT_TRUE(with->redactions_verified);
  const auto without = render(0, 5, none, std::vector<Annotation>{}, kNoFonts);
  ASSERT_TRUE(without);
  EXPECT_TRUE(without->warnings.empty());
}

TEST(Render, ACanvasTooWideToHoldIsRefusedBeforeTheBufferIsRead) {
  // 2 GiB of address space that is never touched, so no memory is used.
  constexpr std::uint32_t kWidth = 1u << 29;
  // 2^29 pixels of 4 bytes make 2^31 bytes. The length matches the dimensions, so the refusal
  // comes from the canvas and not from the length check.
  const std::size_t length = std::size_t{kWidth} * 4;
  void* memory =
      mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  const auto result =
      render(kWidth, 1, {static_cast<std::uint8_t*>(memory), length}, std::vector<Annotation>{}, kNoFonts);
  // Unmapped before the assertions, because a failed ASSERT returns from the test at once and
  // would leave the mapping behind.
  munmap(memory, length);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "could not allocate a 536870912x1 canvas");
}

// With no annotations the bytes still go to premultiplied alpha and back, each step rounding to
// the nearest integer. Low alpha therefore loses colour, and full alpha loses none.
TEST(Render, PixelsSurviveThePremultipliedRoundTrip) {
  struct Case {
    Rgba in, out;
  };
  // Red 100 at alpha 2 becomes 100 x 2 / 255 = 0.78, stored as 1, and returns as 1 x 255 / 2 =
  // 127.5, rounded to 128. Grey 200 at alpha 128 is stored as 100 and returns as 199. Alpha 0
  // keeps no colour at all, so the pixel comes back as four zeros.
  const Case cases[] = {
      {{12, 34, 56, 255}, {12, 34, 56, 255}},       {{100, 0, 0, 2}, {128, 0, 0, 2}},
      {{200, 200, 200, 128}, {199, 199, 199, 128}}, {{10, 20, 30, 0}, {0, 0, 0, 0}},
      {{255, 255, 255, 1}, {255, 255, 255, 1}},
  };
  for (const Case& c : cases) {
    // The channels are cast to int because a stream would print 8-bit values as characters.
    SCOPED_TRACE(::testing::Message() << int(c.in.r) << "," << int(c.in.a));
    auto rgba = picture(1, 1, c.in);
    ASSERT_TRUE(render(1, 1, rgba, std::vector<Annotation>{}, kNoFonts));
    EXPECT_EQ(at(rgba, 1, 0, 0), c.out);
  }
}

TEST(Render, RedactionsGoOverPicturesAndUnderEverythingElse) {
  auto rgba = picture(20, 20, kWhite);
  // Listed before the redaction, the rectangle is still painted over it.
  const std::vector<Annotation> list{filled_rect("cover", {0, 0, 10, 20}, kOpaqueRed),
                                     redaction("r", {0, 0, 20, 20})};
  const auto report = render(20, 20, rgba, list, kNoFonts);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->drawn, 2u);
  EXPECT_TRUE(report->redactions_verified);
  EXPECT_TRUE(report->warnings.empty());
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(at(rgba, 20, 4, 10), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(at(rgba, 20, 15, 10), kBlack);
}

// The solid box is listed first, yet must be painted after the mosaic that covers it. In list
// order the mosaic would mix the black with the blue around it. The two pixels read are the first
// and last corners of the box, which spans 2 up to but not including 8.
TEST(Render, SolidRedactionsComeAfterMosaicsAndStayVerified) {
  auto rgba = picture(20, 20, {40, 80, 120, 255});
  const std::vector<Annotation> list{redaction("s", {2, 2, 6, 6}),
                                     redaction("p", {0, 0, 20, 20}, RedactionMethod::pixelate)};
  const auto report = render(20, 20, rgba, list, kNoFonts);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->redactions_verified);
  EXPECT_EQ(at(rgba, 20, 2, 2), kBlack);
  EXPECT_EQ(at(rgba, 20, 7, 7), kBlack);
}

TEST(Render, RedactionBoundsAreSnappedOutwardAndClipped) {
  struct Case {
    const char* name;
    Annotation redaction;
    // A half-open range, so an equal pair such as 0, 0 expects the whole row to stay white.
    std::uint32_t first_black_column, end_black_column;  // in row 5
    std::vector<std::string> warnings;
    bool verified;
    std::uint64_t drawn;
  };
  // The sliver runs from 10.2 to 10.7 and takes all of column 10. A negative width is turned
  // round: 20 and -10 cover 10 to 20. A width of 1e-300 is positive and passes the bounds check,
  // but 3 + 1e-300 rounds to 3, so the snapped box is empty. Of the redactions skipped here, a
  // solid one inside the picture clears the verified flag, while a pixelated one or one wholly
  // outside does not. In row 5 the ellipse itself misses columns 0 to 2, which must be black all
  // the same.
  const Case cases[] = {
      {"a sliver", redaction("r", {10.2, 0, 0.5, 20}), 10, 11, {}, true, 1},
      {"negative width", redaction("r", {20, 0, -10, 20}), 10, 20, {}, true, 1},
      {"zero width",
       redaction("r", {10, 0, 0, 20}),
       0,
       0,
       {"solid redaction has invalid or empty bounds and was not applied", "r: skipped (invalid bounds)"},
       false,
       0},
      {"zero width, pixelated",
       redaction("r", {10, 0, 0, 20}, RedactionMethod::pixelate),
       0,
       0,
       {"r: skipped (invalid bounds)"},
       true,
       0},
      {"outside",
       redaction("r", {-50, -50, 40, 40}),
       0,
       0,
       {"redaction lies entirely outside the image"},
       true,
       0},
      {"too thin to cover a pixel",
       redaction("r", {3, 0, 1e-300, 20}),
       0,
       0,
       {"solid redaction snapped to an empty pixel box and was not applied", "r: skipped (empty pixel box)"},
       false,
       0},
      {"an ellipse blacks out its whole box",
       redaction("r", {0, 0, 30, 30}, RedactionMethod::solid, model::RedactionShape::ellipse),
       0,
       20,
       {},
       true,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rgba = picture(20, 20, kWhite);
    const auto report = render(20, 20, rgba, std::vector<Annotation>{c.redaction}, kNoFonts);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->warnings, c.warnings);
    EXPECT_EQ(report->redactions_verified, c.verified);
    EXPECT_EQ(report->drawn, c.drawn);
    // Each column of the row is checked, so a box one pixel too wide fails as surely as one too
    // narrow.
    for (std::uint32_t x = 0; x < 20; ++x) {
      const bool black = x >= c.first_black_column && x < c.end_black_column;
      EXPECT_EQ(at(rgba, 20, x, 5), black ? kBlack : kWhite) << "column " << x;
    }
  }
}

TEST(Render, LayersOverTheLimitAreLeftOutWithAWarningForTheirAnnotation) {
  // A translucent shape of 5000 x 4000 pixels: neither its translucency layer nor its larger shadow
  // layer may be made, so it is painted directly.
  auto rgba = picture(5100, 4100, kWhite);
  // Both rectangles have the same translucent fill, and only the big one is warned about: the
  // limit goes by the size of the layer. A skipped layer does not skip the annotation, so both
  // count as drawn.
  const std::vector<Annotation> list{filled_rect("big", {10, 10, 5000, 4000}, {255, 0, 0, 128}),
                                     filled_rect("small", {0, 0, 5, 5}, {255, 0, 0, 128})};
  const auto report = render(5100, 4100, rgba, list, kNoFonts);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->warnings,
            (std::vector<std::string>{"big: shadow skipped (too large)",
                                      "big: translucency layer skipped (too large), drawn directly"}));
  EXPECT_EQ(report->drawn, 2u);
  // Red at alpha 128 over white leaves 255 x 127 / 255 = 127 of the green; one step either way is
  // allowed for rounding.
  const Rgba inside = at(rgba, 5100, 2000, 2000);
  EXPECT_EQ(inside.r, 255);
  EXPECT_NEAR(inside.g, 127, 1);
}

// 32767 is the largest signed 16-bit value, and all three shapes lie below that row, so
// coordinates held in 16 bits could not place them. The picture alone takes 192 MB.
TEST(Render, DrawsAtTheBottomOfAPictureTallerThan32767Pixels) {
  constexpr std::uint32_t kWidth = 1200, kHeight = 40000;
  auto rgba = picture(kWidth, kHeight, kWhite);
  Annotation::Arrow arrow;
  arrow.id = "arrow";
  arrow.start = {50, 39950};
  arrow.end = {1000, 39990};
  arrow.stroke = {{0, 0, 255, 255}, 8};
  const std::vector<Annotation> list{filled_rect("box", {100, 39900, 200, 80}, kOpaqueRed), Annotation{arrow},
                                     redaction("secret", {600, 39960, 100, 30})};
  const auto report = render(kWidth, kHeight, rgba, list, kNoFonts);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->warnings.empty());
  EXPECT_EQ(report->drawn, 3u);
  EXPECT_TRUE(report->redactions_verified);
  EXPECT_EQ(at(rgba, kWidth, 200, 39910), (Rgba{255, 0, 0, 255}));
  // The arrow is painted over the redaction and crosses column 650 near row 39975. With a width of
  // 8 it stays clear of row 39965, which must be pure black.
  EXPECT_EQ(at(rgba, kWidth, 650, 39965), kBlack);
  // The arrow's shaft, halfway along.
  EXPECT_EQ(at(rgba, kWidth, 525, 39970), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(at(rgba, kWidth, 600, 100), kWhite);
}

}  // namespace
}  // namespace lv_annotate::raster

namespace lv_annotate::raster {
namespace {

using namespace testing;

// Seven annotations, each ending in its own way, go through one call. The missing font is reported
// once, without an id, although several entries need it; the warnings with ids follow in list
// order. An entry can also go undrawn without a warning of its own, so the drawn count and the
// warnings need not add up to the list's size.
TEST(Render, EachAnnotationsOutcomeReachesTheReport) {
  auto rgba = picture(50, 50, {255, 255, 255, 255});
  Annotation::Text text;
  text.id = "t";
  text.content = "hello";
  text.size = 12;
  text.color = {0, 0, 0, 255};
  Annotation::Marker marker;
  marker.id = "m";
  marker.position = {20, 20};
  marker.radius = 8;
  marker.color = {255, 0, 0, 255};
  // Copied once the marker is complete, so that the id and the radius of 0 are the only
  // differences, and the radius alone explains the skip.
  Annotation::Marker flat = marker;
  flat.id = "m2";
  flat.radius = 0;
  Annotation::Stamp stamp;
  stamp.id = "s";
  stamp.position = {30, 30};
  stamp.radius = 10;
  stamp.label = "needs a font too";
  Annotation::Arrow nowhere;
  nowhere.id = "a";
  nowhere.start = nowhere.end = {5, 5};
  nowhere.stroke.width = 3;
  Annotation::Pen lost;
  lost.id = "p";
  // Each point has one coordinate that is not finite, which leaves the pen without a usable point;
  // hence the warning says "no points".
  lost.points = {{NAN, 1}, {2, INFINITY}};
  const std::vector<Annotation> list{Annotation{text},
                                     Annotation{marker},
                                     Annotation{stamp},
                                     Annotation{nowhere},
                                     Annotation{lost},
                                     Annotation{flat},
                                     filled_rect("bad", {0, 0, -1, 5}, {0, 0, 0, 255})};
  const auto report = render(50, 50, rgba, list, text::FontSet{});
  ASSERT_TRUE(report);
  EXPECT_EQ(report->drawn, 2u);
  EXPECT_EQ(report->warnings,
            (std::vector<std::string>{"no font available: text and marker numbers skipped",
                                      "p: skipped (no points)", "m2: skipped (invalid position or radius)",
                                      "bad: skipped (invalid bounds)"}));
  // Without a font the marker loses only its number: its colour still fills the centre.
  EXPECT_EQ(at(rgba, 50, 20, 20), (Rgba{255, 0, 0, 255}));
}

// The redaction covers the whole picture, so yellow can survive only if the text was painted after
// it. Painting over a redaction does not clear the verified flag.
TEST(Render, TextListedBeforeARedactionIsPaintedOverIt) {
  const std::string& path = text::testing::dejavu_files().bold;
  ASSERT_FALSE(path.empty()) << "fonts-dejavu-core is missing";
  text::FaceRecord record;
  record.path = path;
  const auto bold = text::load_face(record);
  ASSERT_TRUE(bold);
  const text::FontSet fonts{bold, bold};
  auto rgba = picture(60, 30, {255, 255, 255, 255});
  Annotation::Text text;
  text.id = "t";
  text.position = {2, 2};
  text.content = "MM";
  text.size = 20;
  text.color = {255, 255, 0, 255};
  const std::vector<Annotation> list{Annotation{text}, redaction("r", {0, 0, 60, 30})};
  const auto report = render(60, 30, rgba, list, fonts);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->redactions_verified);
  EXPECT_EQ(report->drawn, 2u);
  // Counts exact matches only. Pixels on a letter's edge blend yellow with the black below and are
  // left out, so the threshold of 50 rests on the solid strokes.
  int yellow = 0;
  for (std::uint32_t y = 0; y < 30; ++y) {
    for (std::uint32_t x = 0; x < 60; ++x) yellow += at(rgba, 60, x, y) == Rgba{255, 255, 0, 255};
  }
  EXPECT_GT(yellow, 50);
}

}  // namespace
}  // namespace lv_annotate::raster

namespace lv_annotate::raster {
namespace {

using namespace testing;

// Opaque, translucent and transparent pixels side by side, so both alpha conversions do work.
std::vector<std::uint8_t> varied_picture(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const std::size_t pixel = i / 4;
    // The casts wrap at 256: pixel 37 gets a red of 259 - 256 = 3.
    rgba[i] = std::uint8_t(pixel * 7), rgba[i + 1] = std::uint8_t(pixel * 13), rgba[i + 2] = 90;
    // The test for 5 comes first, so pixel 15 is transparent although 3 divides it too.
    // Transparent pixels keep a colour here, which premultiplying then drops.
    rgba[i + 3] = pixel % 5 == 0 ? 0 : pixel % 3 == 0 ? 120 : 255;
  }
  return rgba;
}

// The two entry points must agree byte for byte, so the list mixes kinds and methods: translucent
// fills, three redaction methods, a highlight, an arrow and a rotated ellipse. Each call gets its
// own freshly built picture because both write into the buffer they are given.
TEST(RenderInPlace, PaintsTheSameBytesAndReportAsThePaintingOnACopy) {
  constexpr std::uint32_t kWidth = 90, kHeight = 70;
  Annotation::Arrow arrow;
  arrow.id = "arrow";
  arrow.start = {5, 60};
  arrow.end = {80, 8};
  arrow.stroke = {{0, 0, 255, 200}, 6};
  Annotation::Ellipse ellipse;
  ellipse.id = "ellipse";
  ellipse.bounds = {30, 20, 50, 40};
  ellipse.stroke = model::Stroke{{20, 200, 20, 255}, 4};
  ellipse.fill = Color{250, 220, 40, 150};
  ellipse.rotation = 17;
  const std::vector<Annotation> list{
      filled_rect("box", {10, 10, 40, 30}, {255, 0, 0, 128}),
      redaction("mosaic", {40, 5, 30, 30}, RedactionMethod::pixelate),
      redaction("erased", {0, 40, 25, 25}, RedactionMethod::erase, model::RedactionShape::ellipse),
      redaction("solid", {60, 50, 20, 15}),
      highlight("marker", {5, 30, 70, 10}, {255, 255, 0, 100}),
      Annotation{arrow},
      Annotation{ellipse}};

  auto copied = varied_picture(kWidth, kHeight);
  const auto on_copy = render(kWidth, kHeight, copied, list, kNoFonts);
  auto in_place = varied_picture(kWidth, kHeight);
  const auto direct = render_in_place(kWidth, kHeight, in_place, list, kNoFonts);
  ASSERT_TRUE(on_copy);
  ASSERT_TRUE(direct);
  // Two calls that did nothing would also agree, so first the output must differ from the input.
  EXPECT_NE(copied, varied_picture(kWidth, kHeight));
  EXPECT_EQ(in_place, copied);
  // Nothing in the list may be skipped, or the comparison would cover fewer kinds than it seems
  // to.
  EXPECT_EQ(direct->drawn, list.size());
  EXPECT_EQ(direct->drawn, on_copy->drawn);
  EXPECT_EQ(direct->warnings, on_copy->warnings);
  EXPECT_TRUE(direct->redactions_verified);
}

// The length has to be checked before the conversion, which here would work on the caller's own
// bytes: a colour of 7 at alpha 7 premultiplies to 0, and the comparison with the untouched sevens
// would fail.
TEST(RenderInPlace, RefusesLikeTheCopyingRenderAndLeavesTheBufferAlone) {
  std::vector<std::uint8_t> short_buffer(15, 7);
  const auto result = render_in_place(2, 2, short_buffer, std::vector<Annotation>{}, kNoFonts);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "pixel buffer has 15 bytes, expected 16 for 2x2 RGBA");
  EXPECT_EQ(short_buffer, std::vector<std::uint8_t>(15, 7));
}

}  // namespace
}  // namespace lv_annotate::raster
