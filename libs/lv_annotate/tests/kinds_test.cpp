// Drawing each kind through the renderer: the geometry, limits and outcomes that catch real faults.
#include <gtest/gtest.h>

#include <cmath>

#include "font_faces.hpp"
#include "lv_annotate/emoji.hpp"
#include "lv_annotate/render.hpp"
#include "png_fixtures.hpp"

namespace lv_annotate::raster {
namespace {

using namespace testing;

const text::FontSet kNoFonts;
constexpr Rgba kGrey{128, 128, 128, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Color kOpaqueRed{255, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};

struct Canvas {
  std::uint32_t width, height;
  std::vector<std::uint8_t> rgba;
  RenderReport report;

  Canvas(std::uint32_t w, std::uint32_t h, Rgba background = kGrey)
      : width(w), height(h), rgba(picture(w, h, background)) {}
  Canvas& draw(const std::vector<Annotation>& list, const text::FontSet& fonts = kNoFonts) {
    auto result = render(width, height, rgba, list, fonts);
    EXPECT_TRUE(result);
    if (result) report = *result;
    return *this;
  }
  Rgba operator()(std::uint32_t x, std::uint32_t y) const { return at(rgba, width, x, y); }
};

bool darker(Rgba p, Rgba than) { return p.r < than.r && p.g < than.g && p.b < than.b; }

// Bicubic resampling of an opaque bitmap may leave its alpha one level short of opaque.
::testing::AssertionResult near(Rgba actual, Rgba expected) {
  const auto close = [](int a, int b) { return std::abs(a - b) <= 1; };
  if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
      close(actual.a, expected.a)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << int(actual.r) << ", " << int(actual.g) << ", "
                                       << int(actual.b) << ", " << int(actual.a) << ")";
}

const text::FontSet& dejavu_bold() { return text::testing::dejavu_bold_fonts(); }

TEST(RectAnnotation, TurnedAQuarterItCoversTheTurnedBoxWithRingAndShadow) {
  Annotation rect = filled_rect("r", {0, 0, 100, 20}, kOpaqueRed);
  std::get<Annotation::Rect>(rect.kind).rotation = 90;
  Canvas canvas(100, 100);
  canvas.draw({rect});
  // Turned about (50, 10): the box from (40, -40) to (60, 60).
  EXPECT_EQ(canvas(50, 10), kRed);
  EXPECT_EQ(canvas(41, 58), kRed);
  EXPECT_EQ(canvas(58, 1), kRed);
  EXPECT_EQ(canvas(70, 10), kGrey);  // inside the box as it was before turning
  EXPECT_EQ(canvas(5, 10), kGrey);
  EXPECT_EQ(canvas(38, 30), kGrey);  // no shadow to the side
  // A ring of 1 pixel in the outline colour, and the shadow below it.
  EXPECT_EQ(canvas(39, 30), kWhite);
  EXPECT_EQ(canvas(60, 30), kWhite);
  EXPECT_EQ(canvas(50, 60), kWhite);
  EXPECT_TRUE(darker(canvas(50, 61), kGrey));
}

TEST(RectAnnotation, CornerRadiusIsHeldToHalfTheSideAndOnlyFiniteValuesRound) {
  struct Case {
    double radius;
    bool square_corner;
  };
  const Case cases[] = {{1000, false}, {INFINITY, true}, {NAN, true}, {-5, true}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    Annotation rect = filled_rect("r", {10, 10, 100, 40}, kOpaqueRed);
    std::get<Annotation::Rect>(rect.kind).corner_radius = c.radius;
    Canvas canvas(120, 60);
    canvas.draw({rect});
    EXPECT_EQ(canvas(10, 10) == kRed, c.square_corner);
    // A capsule: ends of radius 20, so a point 19 pixels in from the end on the middle line is red...
    EXPECT_EQ(canvas(11, 30), kRed);
    // ...while one 3 pixels from the end, 15 above the middle, lies outside the end's circle.
    EXPECT_EQ(canvas(13, 15) == kRed, c.square_corner);
  }
}

TEST(TextAnnotation, WithoutFontsEachRenderCallWarnsOnceWhateverLeftTheTextOut) {
  Annotation::Text text;
  text.id = "t";
  text.size = 12;
  text.content = "x";
  Annotation::Marker marker;
  marker.id = "m";
  marker.position = {20, 20};
  marker.radius = 8;
  marker.color = kOpaqueRed;
  Annotation::Stamp letter;
  letter.id = "s";
  letter.position = {40, 40};
  letter.radius = 8;
  letter.symbol = model::StampSymbol::question;
  Annotation::Stamp labelled = letter;
  labelled.id = "l";
  labelled.symbol = model::StampSymbol::check;
  labelled.label = "label";
  const std::vector<Annotation> list{Annotation{letter}, Annotation{text}, Annotation{marker},
                                     Annotation{labelled}};
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    Canvas canvas(60, 60);
    canvas.draw(list);
    EXPECT_EQ(canvas.report.warnings,
              std::vector<std::string>{"no font available: text and marker numbers skipped"});
    EXPECT_EQ(canvas.report.drawn, 3u);  // the text alone has nothing to draw
    EXPECT_EQ(canvas(20, 20), kRed);
  }
}

TEST(TextAnnotation, AnEmptyTextStillHasItsOneLineBackground) {
  Annotation::Text text;
  text.id = "t";
  text.position = {20, 20};
  text.size = 20;
  text.background = Color{0, 0, 255, 255};
  Canvas canvas(60, 80);
  canvas.draw({Annotation{text}}, dejavu_bold());
  EXPECT_EQ(canvas.report.drawn, 1u);
  // 0.4 sizes wide and one line of 1.25 sizes plus 0.4 high: from (16, 16) to (24, 49).
  const Rgba blue{0, 0, 255, 255};
  EXPECT_EQ(canvas(17, 30), blue);
  EXPECT_EQ(canvas(23, 30), blue);
  EXPECT_EQ(canvas(20, 17), blue);
  EXPECT_EQ(canvas(20, 47), blue);
  EXPECT_EQ(canvas(25, 30), kGrey);
  EXPECT_EQ(canvas(20, 50), kGrey);
  EXPECT_EQ(canvas(20, 14), kGrey);
}

TEST(StampAnnotation, ALabelShowsItsFirst64Characters) {
  const auto drawn = [](std::string label) {
    Annotation::Stamp stamp;
    stamp.id = "s";
    stamp.position = {1890, 30};
    stamp.radius = 20;
    stamp.color = kOpaqueRed;
    stamp.label = std::move(label);
    Canvas canvas(1920, 60);
    canvas.draw({Annotation{stamp}}, dejavu_bold());
    EXPECT_TRUE(canvas.report.warnings.empty());
    return canvas.rgba;
  };
  // "é" is two bytes: the cut counts characters, not bytes.
  std::string sixty_four;
  for (int i = 0; i < 64; ++i) sixty_four += i % 2 == 0 ? "W" : "\xc3\xa9";
  const auto cut = drawn(sixty_four);
  EXPECT_EQ(drawn(sixty_four + std::string(36, 'W')), cut);
  EXPECT_NE(drawn(sixty_four.substr(0, sixty_four.size() - 2)), cut);
  EXPECT_NE(drawn("W"), drawn(""));
}

TEST(PenAnnotation, AHighlighterCrossingItselfLaysItsColourOnce) {
  Annotation::Pen pen;
  pen.id = "p";
  pen.points = {{10, 50}, {90, 50}, {90, 10}, {50, 10}, {50, 90}};
  pen.stroke = {{255, 0, 0, 128}, 10};
  pen.highlighter = true;
  Canvas canvas(100, 100, kWhite);
  canvas.draw({Annotation{pen}});
  const Rgba single = canvas(30, 50);
  EXPECT_EQ(single.r, 255);
  EXPECT_NEAR(single.g, 127, 1);
  EXPECT_EQ(canvas(50, 50), single);
  EXPECT_EQ(canvas(50, 70), single);
  EXPECT_EQ(canvas(5, 5), kWhite);  // neither ring nor shadow
}

Annotation emoji_annotation(std::string glyph, model::Point centre, double size) {
  Annotation::Emoji emoji;
  emoji.id = "e";
  emoji.glyph = std::move(glyph);
  emoji.center = centre;
  emoji.size = size;
  return Annotation{emoji};
}

// A red square registered as an emoji bitmap, under a key the built-in drawings do not have.
const std::string& red_square_key() {
  static const std::string key = [] {
    const std::string k = "test: red square";
    if (!emoji::set_native_emoji(k, solid_png(8, 8, {255, 0, 0, 255}))) throw std::runtime_error("register");
    return k;
  }();
  return key;
}

TEST(EmojiAnnotation, ChecksItsNumbersThenItsSourceThenItsPlace) {
  struct Case {
    const char* name;
    Annotation emoji;
    std::vector<std::string> warnings;
    std::uint64_t drawn;
  };
  Annotation turned_nowhere = emoji_annotation(red_square_key(), {30, 30}, 20);
  std::get<Annotation::Emoji>(turned_nowhere.kind).rotation = INFINITY;
  const Case cases[] = {
      {"unknown to both sources",
       emoji_annotation("no such emoji", {30, 30}, 20),
       {"e: skipped (unknown emoji)"},
       0},
      {"size above ten million, before the source is asked",
       emoji_annotation("no such emoji", {30, 30}, 2e7),
       {"e: skipped (invalid center or size)"},
       0},
      {"size 0", emoji_annotation(red_square_key(), {30, 30}, 0), {"e: skipped (invalid center or size)"}, 0},
      {"centre not finite",
       emoji_annotation(red_square_key(), {NAN, 30}, 20),
       {"e: skipped (invalid center or size)"},
       0},
      {"rotation not finite", turned_nowhere, {"e: skipped (invalid rotation)"}, 0},
      {"far outside the picture", emoji_annotation(red_square_key(), {-1000, -1000}, 50), {}, 0},
      // Its ring margin alone makes the sprite larger than any layer may be.
      {"too large", emoji_annotation(red_square_key(), {2, 2}, 1e6), {"e: skipped (too large)"}, 0},
      {"ten million, centred far away", emoji_annotation(red_square_key(), {-3e7, 0}, 1e7), {}, 0},
      {"drawn", emoji_annotation(red_square_key(), {30, 30}, 20), {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(60, 60);
    canvas.draw({c.emoji});
    EXPECT_EQ(canvas.report.warnings, c.warnings);
    EXPECT_EQ(canvas.report.drawn, c.drawn);
  }
}

TEST(EmojiAnnotation, ABitmapFillsItsSquareWithARingAndAShadowBelow) {
  Canvas canvas(100, 100);
  canvas.draw({emoji_annotation(red_square_key(), {50, 50}, 40)});
  // The square from 30 to 70, a ring of 2 pixels, a shadow 1.6 pixels down.
  EXPECT_TRUE(near(canvas(50, 50), kRed));
  EXPECT_TRUE(near(canvas(31, 31), kRed));
  EXPECT_EQ(canvas(50, 71), kWhite);
  EXPECT_EQ(canvas(28, 50), kWhite);
  EXPECT_TRUE(darker(canvas(50, 73), kGrey));
  EXPECT_EQ(canvas(50, 26), kGrey);
  EXPECT_EQ(canvas(90, 50), kGrey);
}

TEST(EmojiAnnotation, AClearOutlineMeansNoRingAndTheSpriteCastsTheShadow) {
  Annotation emoji = emoji_annotation(red_square_key(), {50, 50}, 40);
  std::get<Annotation::Emoji>(emoji.kind).outline = {0, 0, 0, 0};
  Canvas canvas(100, 100);
  canvas.draw({emoji});
  EXPECT_TRUE(near(canvas(50, 50), kRed));
  EXPECT_EQ(canvas(28, 50), kGrey);
  EXPECT_TRUE(darker(canvas(50, 71), kGrey));
}

TEST(EmojiAnnotation, TurnsAboutItsCentre) {
  Annotation emoji = emoji_annotation(red_square_key(), {50, 50}, 40);
  Canvas plain(100, 100);
  plain.draw({emoji});
  std::get<Annotation::Emoji>(emoji.kind).rotation = 45;
  Canvas turned(100, 100);
  turned.draw({emoji});
  // A corner of the turned square points straight up, 28 pixels from the centre.
  EXPECT_TRUE(near(turned(50, 25), kRed));
  EXPECT_FALSE(near(plain(50, 25), kRed));
  EXPECT_TRUE(near(plain(32, 32), kRed));
  EXPECT_FALSE(near(turned(32, 32), kRed));
}

TEST(EmojiAnnotation, ARegisteredBitmapReplacesTheBuiltInDrawing) {
  ASSERT_TRUE(emoji::set_native_emoji("1f600", solid_png(64, 64, {0, 0, 255, 255})));
  Canvas canvas(100, 100);
  canvas.draw({emoji_annotation("1f600", {50, 50}, 40)});
  EXPECT_EQ(canvas.report.drawn, 1u);
  for (const auto& [x, y] : {std::pair{31, 31}, {50, 50}, {68, 68}})
    EXPECT_TRUE(near(canvas(x, y), {0, 0, 255, 255}));
}

TEST(EmojiAnnotation, ABuiltInDrawingIsDrawnWhenNoBitmapIsRegistered) {
  Canvas canvas(100, 100, kWhite);
  canvas.draw({emoji_annotation("2764", {50, 50}, 64)});
  ASSERT_EQ(canvas.report.warnings, std::vector<std::string>{});
  int coloured = 0;
  for (std::uint32_t y = 18; y < 82; ++y) {
    for (std::uint32_t x = 18; x < 82; ++x) coloured += darker(canvas(x, y), kWhite);
  }
  EXPECT_GT(coloured, 64 * 64 / 10);
}

}  // namespace
}  // namespace lv_annotate::raster
