// Cutting away what cannot reach the picture changes no pixel: an annotation drawn with a huge tail
// beyond the picture looks exactly like the part of it that can be seen.
#include <gtest/gtest.h>

#include "font_faces.hpp"
#include "lv_annotate/render.hpp"
#include "render_fixtures.hpp"

namespace lv_annotate::raster {
namespace {

using namespace testing;

constexpr std::uint32_t kWidth = 128, kHeight = 96;

std::vector<std::uint8_t> drawn(const std::vector<Annotation>& list) {
  auto rgba = picture(kWidth, kHeight, {128, 128, 128, 255});
  const auto report = render(kWidth, kHeight, rgba, list, text::testing::dejavu_bold_fonts());
  EXPECT_TRUE(report && report->drawn == list.size());
  return rgba;
}

Annotation text(std::string content, model::Point position, double rotation) {
  Annotation::Text t;
  t.id = "t";
  t.position = position;
  t.content = std::move(content);
  t.color = {255, 0, 0, 255};
  t.size = 20;
  t.rotation = rotation;
  return Annotation{t};
}

std::string lines(std::size_t count, const std::string& line) {
  std::string content;
  for (std::size_t i = 0; i < count; ++i) content += (i ? "\n" : "") + line;
  return content;
}

TEST(VisiblePart, ATextLooksLikeTheLettersThatReachThePicture) {
  struct Case {
    const char* name;
    Annotation whole;
    Annotation visible;
  };
  // Glyphs of 20 pixels: 14 letters run well past 128 pixels and their ring and shadow; lines of 25
  // pixels likewise past 96 after 6 lines. The texts start half outside the picture's top-left corner.
  const Case cases[] = {
      {"one long line", text(std::string(3000, 'W'), {-9.5, -7}, 0), text(std::string(14, 'W'), {-9.5, -7}, 0)},
      {"many lines", text(lines(3000, "WW"), {-9.5, -7}, 0), text(lines(6, "WW"), {-9.5, -7}, 0)},
      {"a line turned to run down the picture", text(std::string(3000, 'W'), {40, -5}, 90),
       text(std::string(10, 'W'), {40, -5}, 90)},
      {"a line turned back across the picture", text(std::string(3000, 'W'), {120, 40}, 200),
       text(std::string(14, 'W'), {120, 40}, 200)},
      {"lines turned a little", text(lines(600, std::string(600, 'o')), {-20, -20}, 10),
       text(lines(7, std::string(12, 'o')), {-20, -20}, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto whole = drawn({c.whole});
    EXPECT_EQ(whole, drawn({c.visible}));
    EXPECT_NE(whole, picture(kWidth, kHeight, {128, 128, 128, 255}));
  }
}

Annotation pen(std::vector<model::Point> points, double width, bool highlighter) {
  Annotation::Pen p;
  p.id = "p";
  p.points = std::move(points);
  p.stroke = {{0, 128, 0, highlighter ? std::uint8_t{128} : std::uint8_t{255}}, width};
  p.highlighter = highlighter;
  return Annotation{p};
}

TEST(VisiblePart, APenStrokeLooksLikeTheSegmentsThatReachThePicture) {
  using Points = std::vector<model::Point>;
  struct Case {
    const char* name;
    Points whole;
    std::vector<Points> visible;  // the pieces that reach the picture, drawn as strokes of their own
    double width;
  };
  // In and out of the picture: a zigzag far to the right between two visits, and a long tail below.
  // The two visits lie far enough apart that neither's ring or shadow touches the other.
  Points winding{{10, 10}, {60, 40}, {400, 40}};
  for (int i = 0; i < 2000; ++i) winding.push_back({500.0 + i, i % 2 ? 300.0 : -300.0});
  winding.insert(winding.end(), {{400, 70}, {20, 90}, {20, 500}});
  for (int i = 0; i < 2000; ++i) winding.push_back({20.0 + i % 7, 600.0 + i});
  // Strokes of 100 whose band stays outside the picture: one whose ring reaches 2 pixels into it from
  // the right, and one above whose shadow, dropped 12 pixels, reaches in from the top.
  Points beside{{194, -50}, {194, 150}};
  Points above{{-50, -76}, {180, -76}};
  for (int i = 0; i < 2000; ++i) {
    beside.push_back({400.0 + i, i % 2 ? 150.0 : -50.0});
    above.push_back({i % 2 ? 180.0 : -50.0, -400.0 - i});
  }
  const Case cases[] = {
      {"winding in and out", winding, {{{10, 10}, {60, 40}, {400, 40}}, {{400, 70}, {20, 90}, {20, 500}}}, 14},
      {"only its ring reaching in", beside, {{{194, -50}, {194, 150}}}, 100},
      {"only its shadow reaching in", above, {{{-50, -76}, {180, -76}}}, 100},
  };
  const auto grey = picture(kWidth, kHeight, {128, 128, 128, 255});
  for (const Case& c : cases) {
    for (const bool highlighter : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (highlighter ? ", highlighter" : ", pen"));
      std::vector<Annotation> pieces;
      for (const Points& piece : c.visible) pieces.push_back(pen(piece, c.width, highlighter));
      const auto visible = drawn(pieces);
      EXPECT_EQ(drawn({pen(c.whole, c.width, highlighter)}), visible);
      // A highlighter has neither ring nor shadow: nothing of a stroke beside the picture shows.
      EXPECT_EQ(visible == grey, highlighter && c.width == 100);
    }
  }
}

}  // namespace
}  // namespace lv_annotate::raster
