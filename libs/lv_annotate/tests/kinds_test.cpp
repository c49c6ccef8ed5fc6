// Drawing each kind through the renderer: the geometry, limits and outcomes that catch real faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "font_faces.hpp"
#include "lv_annotate/emoji.hpp"
#include "lv_annotate/render.hpp"
#include "png_fixtures.hpp"

namespace lv_annotate::raster {
namespace {

using namespace testing;

constexpr Rgba kGrey{128, 128, 128, 255};
constexpr Rgba kRed{255, 0, 0, 255};

struct Sheet {
  std::uint32_t width, height;
  std::vector<std::uint8_t> rgba;
  RenderReport report;

  Sheet(std::uint32_t w, std::uint32_t h, Rgba background = kGrey)
      : width(w), height(h), rgba(picture(w, h, background)) {}
  Sheet& draw(const std::vector<Annotation>& list, const text::FontSet& fonts = kNoFonts) {
    auto result = render(width, height, rgba, list, fonts);
    EXPECT_TRUE(result);
    if (result) report = *result;
    return *this;
  }
  Rgba operator()(std::uint32_t x, std::uint32_t y) const { return at(rgba, width, x, y); }
};

bool darker(Rgba p, Rgba than) { return p.r < than.r && p.g < than.g && p.b < than.b; }

// Bicubic resampling of an opaque bitmap may leave its alpha one level short of opaque; an edge that
// anti-aliasing touches, a little more.
::testing::AssertionResult near(Rgba actual, Rgba expected, int tolerance = 1) {
  const auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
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
  Sheet canvas(100, 100);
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
    Sheet canvas(120, 60);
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
    Sheet canvas(60, 60);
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
  Sheet canvas(60, 80);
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
    Sheet canvas(1920, 60);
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
  Sheet canvas(100, 100, kWhite);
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
    Sheet canvas(60, 60);
    canvas.draw({c.emoji});
    EXPECT_EQ(canvas.report.warnings, c.warnings);
    EXPECT_EQ(canvas.report.drawn, c.drawn);
  }
}

TEST(EmojiAnnotation, ABitmapFillsItsSquareWithARingAndAShadowBelow) {
  Sheet canvas(100, 100);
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
  Sheet canvas(100, 100);
  canvas.draw({emoji});
  EXPECT_TRUE(near(canvas(50, 50), kRed));
  EXPECT_EQ(canvas(28, 50), kGrey);
  EXPECT_TRUE(darker(canvas(50, 71), kGrey));
}

TEST(EmojiAnnotation, TurnsAboutItsCentre) {
  Annotation emoji = emoji_annotation(red_square_key(), {50, 50}, 40);
  Sheet plain(100, 100);
  plain.draw({emoji});
  std::get<Annotation::Emoji>(emoji.kind).rotation = 45;
  Sheet turned(100, 100);
  turned.draw({emoji});
  // A corner of the turned square points straight up, 28 pixels from the centre.
  EXPECT_TRUE(near(turned(50, 25), kRed));
  EXPECT_FALSE(near(plain(50, 25), kRed));
  EXPECT_TRUE(near(plain(32, 32), kRed));
  EXPECT_FALSE(near(turned(32, 32), kRed));
}

// The registration outlives the test: a face no other test draws, so that their pixels do not hang on
// the order the tests run in.
TEST(EmojiAnnotation, ARegisteredBitmapReplacesTheBuiltInDrawing) {
  ASSERT_TRUE(emoji::set_native_emoji("1f47b", solid_png(64, 64, {0, 0, 255, 255})));
  Sheet canvas(100, 100);
  canvas.draw({emoji_annotation("1f47b", {50, 50}, 40)});
  EXPECT_EQ(canvas.report.drawn, 1u);
  for (const auto& [x, y] : {std::pair{31, 31}, {50, 50}, {68, 68}})
    EXPECT_TRUE(near(canvas(x, y), {0, 0, 255, 255}));
}

TEST(EmojiAnnotation, ABuiltInDrawingIsDrawnWhenNoBitmapIsRegistered) {
  Sheet canvas(100, 100, kWhite);
  canvas.draw({emoji_annotation("2764", {50, 50}, 64)});
  ASSERT_EQ(canvas.report.warnings, std::vector<std::string>{});
  int coloured = 0;
  for (std::uint32_t y = 18; y < 82; ++y) {
    for (std::uint32_t x = 18; x < 82; ++x) coloured += darker(canvas(x, y), kWhite);
  }
  EXPECT_GT(coloured, 64 * 64 / 10);
}

// What a pixel should show: an exact colour, or darker than the background (a shadow).
struct Probe {
  std::uint32_t x, y;
  std::optional<Rgba> colour;  // none: darker than the grey background
};

void expect_probes(const Sheet& canvas, const std::vector<Probe>& probes) {
  for (const Probe& p : probes) {
    if (p.colour) {
      // Within a sliver of coverage: the colours told apart here differ by a hundred or more.
      EXPECT_TRUE(near(canvas(p.x, p.y), *p.colour, 12)) << "at " << p.x << "," << p.y;
    } else {
      EXPECT_TRUE(darker(canvas(p.x, p.y), kGrey)) << "no shadow at " << p.x << "," << p.y;
    }
  }
}

constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Color kOpaqueBlue{0, 0, 255, 255};

TEST(EllipseAnnotation, FillsAndStrokesTheInscribedEllipseWithRingAndShadow) {
  struct Case {
    const char* name;
    model::Rect bounds;
    double rotation;
    std::optional<model::Stroke> stroke;
    std::optional<Color> fill;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // The ellipse in (10, 10)-(70, 40): its ring of 1 pixel, its shadow 1 pixel down.
      {"filled",
       {10, 10, 60, 30},
       0,
       std::nullopt,
       kOpaqueRed,
       {{40, 25, kRed}, {11, 25, kRed}, {68, 25, kRed}, {40, 11, kRed}, {40, 38, kRed},
        {9, 25, kWhite}, {70, 25, kWhite}, {40, 9, kWhite}, {40, 40, kWhite},
        {7, 25, kGrey}, {73, 25, kGrey}, {40, 7, kGrey}, {40, 41, std::nullopt},
        // The corners of the box lie outside the ellipse.
        {12, 12, kGrey}, {67, 12, kGrey}}},
      // A stroke of 6 centred on the edge, from 7 to 13 on the middle row, ringed 1.08 pixels both ways;
      // no fill: the middle shows the picture.
      {"stroked",
       {10, 10, 60, 30},
       0,
       model::Stroke{kOpaqueBlue, 6},
       std::nullopt,
       {{8, 25, kBlue}, {12, 25, kBlue}, {71, 25, kBlue}, {6, 25, kWhite}, {73, 25, kWhite},
        {4, 25, kGrey}, {16, 25, kGrey}, {40, 25, kGrey}}},
      {"stroked and filled",
       {10, 10, 60, 30},
       0,
       model::Stroke{kOpaqueBlue, 6},
       kOpaqueRed,
       {{8, 25, kBlue}, {12, 25, kBlue}, {16, 25, kRed}, {40, 25, kRed}, {6, 25, kWhite}}},
      // Turned a quarter about its centre (40, 25): 30 wide and 60 high.
      {"turned",
       {10, 10, 60, 30},
       90,
       std::nullopt,
       kOpaqueRed,
       {{40, 1, kRed}, {40, 48, kRed}, {26, 25, kRed}, {53, 25, kRed},
        {24, 25, kWhite}, {55, 25, kWhite}, {12, 25, kGrey}, {67, 25, kGrey}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Annotation::Ellipse ellipse;
    ellipse.id = "e";
    ellipse.bounds = c.bounds;
    ellipse.rotation = c.rotation;
    ellipse.stroke = c.stroke;
    ellipse.fill = c.fill;
    Sheet canvas(80, 50);
    canvas.draw({Annotation{ellipse}});
    EXPECT_EQ(canvas.report.drawn, 1u);
    expect_probes(canvas, c.probes);
  }
}

TEST(ArrowAnnotation, WithoutAHeadItIsAStrokeAlongItsLineWithRoundEnds) {
  struct Case {
    const char* name;
    model::Point start, end;
    std::optional<model::Point> via;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // Width 6 from (10, 20) to (90, 20): red from row 17 to 22, rings of 1.08 pixels, round ends of
      // radius 3, a shadow below; no head widens the end.
      {"straight",
       {10, 20},
       {90, 20},
       std::nullopt,
       {{50, 17, kRed}, {50, 22, kRed}, {50, 16, kWhite}, {50, 23, kWhite}, {50, 13, kGrey},
        {50, 25, std::nullopt}, {91, 20, kRed}, {8, 20, kRed}, {93, 20, kWhite}, {96, 20, kGrey},
        {92, 17, kWhite}, {86, 26, kGrey}, {86, 13, kGrey}}},
      // Through the via point: the arc bulges up to it and the chord stays bare.
      {"curved",
       {10, 50},
       {90, 50},
       model::Point{50, 20},
       {{50, 18, kRed}, {50, 22, kRed}, {50, 16, kWhite}, {50, 50, kGrey}, {50, 35, kGrey}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Annotation::Arrow arrow;
    arrow.id = "a";
    arrow.start = c.start;
    arrow.end = c.end;
    arrow.via = c.via;
    arrow.stroke = {kOpaqueRed, 6};
    arrow.head = false;
    Sheet canvas(100, 60);
    canvas.draw({Annotation{arrow}});
    EXPECT_EQ(canvas.report.drawn, 1u);
    expect_probes(canvas, c.probes);
  }
}

// The box around the pixels of one colour.
struct Extent {
  std::uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
  std::uint32_t count = 0;
};
Extent extent_of(const Sheet& canvas, Rgba colour) {
  Extent e;
  for (std::uint32_t y = 0; y < canvas.height; ++y) {
    for (std::uint32_t x = 0; x < canvas.width; ++x) {
      if (canvas(x, y) != colour) continue;
      e.left = std::min(e.left, x), e.right = std::max(e.right, x);
      e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
      ++e.count;
    }
  }
  return e;
}

TEST(StampAnnotation, EachSymbolIsDrawnInWhiteOverTheDisc) {
  using model::StampSymbol;
  // A blue disc of radius 40 about (50, 50), without outline; white where the symbol is, blue around it.
  struct Case {
    StampSymbol symbol;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {StampSymbol::check, {{45, 62, kWhite}, {39, 56, kWhite}, {56, 50, kWhite}, {40, 40, kBlue}, {60, 62, kBlue}}},
      {StampSymbol::cross, {{50, 50, kWhite}, {40, 40, kWhite}, {59, 40, kWhite}, {50, 40, kBlue}, {40, 50, kBlue}}},
      {StampSymbol::heart, {{50, 55, kWhite}, {38, 42, kWhite}, {62, 42, kWhite}, {50, 38, kBlue}, {50, 68, kBlue}}},
      {StampSymbol::star, {{50, 50, kWhite}, {49, 36, kWhite}, {50, 28, kBlue}, {58, 37, kBlue}, {50, 63, kBlue}}},
      {StampSymbol::flag,
       {{39, 50, kWhite}, {39, 64, kWhite}, {48, 42, kWhite}, {44, 54, kBlue}, {48, 58, kBlue}, {60, 50, kBlue}}},
      {StampSymbol::lock, {{50, 57, kWhite}, {42, 45, kWhite}, {57, 45, kWhite}, {50, 43, kBlue}, {50, 70, kBlue}}},
      {StampSymbol::pause, {{42, 50, kWhite}, {57, 50, kWhite}, {50, 50, kBlue}, {42, 35, kBlue}, {42, 64, kBlue}}},
      {StampSymbol::question, {}},
      {StampSymbol::exclamation, {}},
      {StampSymbol::info, {}},
  };
  std::vector<std::vector<std::uint8_t>> drawings;
  for (const Case& c : cases) {
    SCOPED_TRACE(model::name_of(c.symbol));
    Annotation::Stamp stamp;
    stamp.id = "s";
    stamp.position = {50, 50};
    stamp.radius = 40;
    stamp.color = kOpaqueBlue;
    stamp.outline = {0, 0, 0, 0};
    stamp.symbol = c.symbol;
    Sheet canvas(100, 100);
    canvas.draw({Annotation{stamp}}, dejavu_bold());
    EXPECT_EQ(canvas.report.warnings, std::vector<std::string>{});
    expect_probes(canvas, c.probes);
    // Every symbol lies inside the disc, centred across it.
    const Extent white = extent_of(canvas, kWhite);
    ASSERT_GT(white.count, 20u);
    EXPECT_GE(white.left, 12u);
    EXPECT_LE(white.right, 88u);
    EXPECT_GE(white.top, 12u);
    EXPECT_LE(white.bottom, 88u);
    EXPECT_NEAR((white.left + white.right) / 2.0, 50, 8);
    if (c.probes.empty()) {
      // The characters, 50 pixels high, sit on the baseline 0.43 sizes below the centre, at 71.5.
      EXPECT_NEAR((white.left + white.right) / 2.0, 50, 2);
      EXPECT_NEAR(white.bottom, 71, 1);
      EXPECT_NEAR(white.top, 35, 2);
    }
    for (const auto& earlier : drawings) EXPECT_NE(canvas.rgba, earlier);
    drawings.push_back(canvas.rgba);
  }
}

TEST(MarkerAnnotation, ItsNumberIsCentredInWhiteOnTheBaselineBelowItsCentre) {
  // A blue disc of radius 30 about (50, 50): digits 33 pixels high, baseline at 50 + 0.38 · 33 = 62.5.
  struct Case {
    std::uint32_t number;
    std::optional<Rgba> at_centre;  // "0" has its hole there and "11" a gap between its ones
    std::uint32_t min_width, max_width;
  };
  const Case cases[] = {
      {0, kBlue, 14, 24},
      {8, std::nullopt, 14, 24},
      {11, kBlue, 30, 46},
      {4294967295u, std::nullopt, 180, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Annotation::Marker marker;
    marker.id = "m";
    marker.position = {150, 50};
    marker.number = c.number;
    marker.radius = 30;
    marker.color = kOpaqueBlue;
    marker.outline = {0, 0, 0, 0};
    Sheet canvas(300, 100);
    canvas.draw({Annotation{marker}}, dejavu_bold());
    if (c.at_centre) {
      EXPECT_EQ(canvas(150, 51), *c.at_centre);
    }
    const Extent white = extent_of(canvas, kWhite);
    EXPECT_NEAR((white.left + white.right) / 2.0, 150, 2);
    EXPECT_NEAR(white.bottom, 62, 1);
    EXPECT_NEAR(white.top, 39, 2);
    EXPECT_GE(white.right - white.left, c.min_width);
    EXPECT_LE(white.right - white.left, c.max_width);
  }
}

TEST(TextAnnotation, EachLineLiesOneAndAQuarterSizesBelowTheLastAndTheBackgroundHoldsThemAll) {
  struct Case {
    const char* content;
    std::vector<bool> inked;  // which of the lines show ink
  };
  const Case cases[] = {{"H\nH\nH", {true, true, true}}, {"H\n\nH", {true, false, true}}, {"HH", {true}}};
  // Size 20 at (20, 10): lines every 25 pixels, baselines at 26, 51 and 76.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Annotation::Text text;
    text.id = "t";
    text.position = {20, 10};
    text.size = 20;
    text.content = c.content;
    text.color = kOpaqueRed;
    Sheet canvas(70, 110);
    canvas.draw({Annotation{text}}, dejavu_bold());
    // Which pixels of each line's band are the text's own red: the rings and shadows of neighbouring
    // lines may reach into a band, the body of the letters never.
    const auto band = [&](std::uint32_t line) {
      std::vector<bool> red;
      for (std::uint32_t y = 5 + 25 * line; y < 30 + 25 * line; ++y)
        for (std::uint32_t x = 0; x < 70; ++x) red.push_back(canvas(x, y) == kRed);
      return red;
    };
    // The first baseline lies 0.8 sizes below the anchor, at 26: an "H", 0.73 sizes high, fills rows 12 to 25.
    const Extent red = extent_of(canvas, kRed);
    EXPECT_EQ(red.top, 12u);
    if (c.inked.size() == 1) {
      EXPECT_EQ(red.bottom, 25u);
    }
    const auto first = band(0);
    const std::vector<bool> none(first.size(), false);
    EXPECT_NE(first, none);
    for (std::uint32_t line = 1; line < 4; ++line) {
      const bool inked = line < c.inked.size() && c.inked[line];
      EXPECT_EQ(band(line), inked ? first : none) << "line " << line;
    }
  }
  // Three lines with a background: 3.75 + 0.4 sizes high, from 6 to 89.
  Annotation::Text boxed;
  boxed.id = "t";
  boxed.position = {20, 10};
  boxed.size = 20;
  boxed.content = "H\n\nH";
  boxed.color = kOpaqueRed;
  boxed.background = kOpaqueBlue;
  Sheet canvas(70, 110);
  canvas.draw({Annotation{boxed}}, dejavu_bold());
  EXPECT_EQ(canvas(35, 7), kBlue);
  EXPECT_EQ(canvas(35, 88), kBlue);
  EXPECT_EQ(canvas(35, 90), kGrey);
  EXPECT_EQ(canvas(35, 4), kGrey);
}

TEST(TextAnnotation, TurnsClockwiseAboutItsTopLeftAnchor) {
  const auto red_pixels = [](double rotation) {
    Annotation::Text text;
    text.id = "t";
    text.position = {50, 50};
    text.size = 16;
    text.content = "IIIIIL";
    text.color = kOpaqueRed;
    text.rotation = rotation;
    Sheet canvas(100, 100);
    canvas.draw({Annotation{text}}, dejavu_bold());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> red;
    for (std::uint32_t y = 0; y < 100; ++y)
      for (std::uint32_t x = 0; x < 100; ++x)
        if (canvas(x, y) == kRed) red.emplace_back(x, y);
    return red;
  };
  const auto upright = red_pixels(0);
  ASSERT_GT(upright.size(), 100u);
  struct Case {
    double rotation;
    // Where an upright pixel (x, y) lands, turned about (50, 50).
    std::pair<std::uint32_t, std::uint32_t> (*turn)(std::uint32_t x, std::uint32_t y);
  };
  const Case cases[] = {
      {90, [](std::uint32_t x, std::uint32_t y) { return std::pair{99 - y, x}; }},
      {450, [](std::uint32_t x, std::uint32_t y) { return std::pair{99 - y, x}; }},
      {180, [](std::uint32_t x, std::uint32_t y) { return std::pair{99 - x, 99 - y}; }},
      {-90, [](std::uint32_t x, std::uint32_t y) { return std::pair{y, 99 - x}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    const auto turned = red_pixels(c.rotation);
    std::size_t found = 0;
    for (const auto& [x, y] : upright) found += std::ranges::count(turned, c.turn(x, y));
    // Edges may round a little differently once turned; the body lands where the turn puts it.
    EXPECT_GT(found, upright.size() * 9 / 10);
    EXPECT_NEAR(double(turned.size()), double(upright.size()), upright.size() * 0.1);
  }
}

}  // namespace
}  // namespace lv_annotate::raster
