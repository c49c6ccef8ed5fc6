#include "lv_annotate/text_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "font_faces.hpp"

namespace lv_annotate::text {
namespace {

using testing::dejavu_regular;

// Records the path as the canvas would receive it.
struct RecordedPath : PathSink {
  struct Command {
    char verb;  // 'M', 'L', 'Q', 'C', 'Z'
    std::vector<float> coordinates;
  };
  std::vector<Command> commands;

  void move_to(float x, float y) override { commands.push_back({'M', {x, y}}); }
  void line_to(float x, float y) override { commands.push_back({'L', {x, y}}); }
  void quad_to(float cx, float cy, float x, float y) override { commands.push_back({'Q', {cx, cy, x, y}}); }
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    commands.push_back({'C', {c1x, c1y, c2x, c2y, x, y}});
  }
  void close() override { commands.push_back({'Z', {}}); }

  std::size_t count(char verb) const {
    return std::ranges::count_if(commands, [&](const Command& c) { return c.verb == verb; });
  }
};

float scaled_advance(const Face& face, char32_t c, float size) {
  return static_cast<float>(face.advance(face.glyph_of(c))) * size / face.units_per_em();
}

TEST(LineWidth, EmptyLinesAndCarriageReturnsHaveNoWidth) {
  const Face& face = dejavu_regular();
  EXPECT_EQ(line_width(face, "", 24), 0.0f);
  EXPECT_EQ(line_width(face, "\r", 24), 0.0f);
  EXPECT_FLOAT_EQ(line_width(face, "a\r\rb", 24), line_width(face, "ab", 24));
}

TEST(LineWidth, IsTheSumOfScaledAdvances) {
  const Face& face = dejavu_regular();
  EXPECT_FLOAT_EQ(line_width(face, "H", 32), scaled_advance(face, U'H', 32));
  // Size is the em square's height, so the width grows in proportion.
  EXPECT_FLOAT_EQ(line_width(face, "Hello", 48), 2 * line_width(face, "Hello", 24));
}

TEST(LineWidth, AKernedPairIsNarrowerThanItsAdvances) {
  const Face& face = dejavu_regular();
  const float size = 100;
  const float advances = scaled_advance(face, U'A', size) + scaled_advance(face, U'V', size);
  const int kern = face.kerning(face.glyph_of(U'A'), face.glyph_of(U'V'));
  ASSERT_LT(kern, 0) << "DejaVu Sans kerns A and V";
  EXPECT_LT(line_width(face, "AV", size), advances);
  EXPECT_FLOAT_EQ(line_width(face, "AV", size), advances + kern * size / face.units_per_em());
}

TEST(LineWidth, ACharacterTheFaceLacksTakesTheMissingGlyphsAdvance) {
  const Face& face = dejavu_regular();
  ASSERT_EQ(face.glyph_of(U'\u4E2D'), 0u);
  EXPECT_FLOAT_EQ(line_width(face, "\xE4\xB8\xAD", 20),
                  static_cast<float>(face.advance(0)) * 20 / face.units_per_em());
  // A malformed byte stands for one replacement character, not the end of the line.
  EXPECT_FLOAT_EQ(line_width(face, "a\xFFz", 20), line_width(face, "a\xEF\xBF\xBDz", 20));
}

TEST(LineOutline, ALowerCaseOHasTwoClosedContoursAboveTheBaseline) {
  RecordedPath path;
  const float size = 50, x = 10, baseline = 100;
  add_line_outline(path, dejavu_regular(), "o", size, x, baseline);
  EXPECT_EQ(path.count('M'), 2u);
  EXPECT_EQ(path.count('Z'), 2u);
  EXPECT_EQ(path.commands.front().verb, 'M');
  EXPECT_EQ(path.commands.back().verb, 'Z');
  for (const auto& command : path.commands) {
    for (std::size_t i = 0; i < command.coordinates.size(); i += 2) {
      EXPECT_GE(command.coordinates[i], x);
      EXPECT_LE(command.coordinates[i], x + line_width(dejavu_regular(), "o", size));
      EXPECT_LT(command.coordinates[i + 1], baseline + 0.05f * size);  // only the overshoot dips below
      EXPECT_GT(command.coordinates[i + 1], baseline - 0.7f * size);
    }
  }
}

TEST(LineOutline, SpacesAddNothingButMoveThePen) {
  RecordedPath spaces, dotted, dot;
  const Face& face = dejavu_regular();
  add_line_outline(spaces, face, "  ", 20, 0, 50);
  EXPECT_TRUE(spaces.commands.empty());
  add_line_outline(dotted, face, "  .", 20, 0, 50);
  add_line_outline(dot, face, ".", 20, line_width(face, "  ", 20), 50);
  ASSERT_EQ(dotted.commands.size(), dot.commands.size());
  for (std::size_t i = 0; i < dot.commands.size(); ++i) {
    EXPECT_EQ(dotted.commands[i].verb, dot.commands[i].verb);
    for (std::size_t k = 0; k < dot.commands[i].coordinates.size(); ++k) {
      EXPECT_NEAR(dotted.commands[i].coordinates[k], dot.commands[i].coordinates[k], 1e-3);
    }
  }
}

TEST(LineOutline, ThePenFollowsTheKerningOfTheMeasuredLine) {
  const Face& face = dejavu_regular();
  const float size = 64;
  RecordedPath pair, a_alone, v_alone;
  add_line_outline(pair, face, "AV", size, 5, 80);
  add_line_outline(a_alone, face, "A", size, 5, 80);
  // V starts where the measured pair says: its width less V's own advance.
  add_line_outline(v_alone, face, "V", size, 5 + line_width(face, "AV", size) - line_width(face, "V", size),
                   80);
  ASSERT_EQ(pair.commands.size(), a_alone.commands.size() + v_alone.commands.size());
  for (std::size_t i = 0; i < v_alone.commands.size(); ++i) {
    const auto& in_pair = pair.commands[a_alone.commands.size() + i];
    ASSERT_EQ(in_pair.verb, v_alone.commands[i].verb);
    for (std::size_t k = 0; k < in_pair.coordinates.size(); ++k) {
      EXPECT_NEAR(in_pair.coordinates[k], v_alone.commands[i].coordinates[k], 1e-3);
    }
  }
}

}  // namespace
}  // namespace lv_annotate::text
