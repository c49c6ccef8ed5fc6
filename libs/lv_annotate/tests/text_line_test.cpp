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

// Wants only what meets the window from `left` to `right`, over `top` to `bottom`.
struct WindowedPath : RecordedPath {
  float left, top, right, bottom;
  WindowedPath(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  bool wants(float l, float t, float r, float b) const override {
    return r >= left && l <= right && b >= top && t <= bottom;
  }
};

TEST(LineOutline, GlyphsWhollyOutsideWhatThePathWantsAreLeftOutAndTheRestKeepTheirPlace) {
  const Face& face = dejavu_regular();
  const float size = 40, baseline = 100;
  const std::string line(24, 'o');  // each "o" is two contours
  const float advance = line_width(face, "o", size);
  RecordedPath full;
  add_line_outline(full, face, line, size, 0, baseline);
  ASSERT_EQ(full.count('M'), 48u);
  const auto glyphs_of = [](const RecordedPath& path) {
    std::vector<std::vector<RecordedPath::Command>> glyphs;
    int contours = 0;
    for (const auto& command : path.commands) {
      if (command.verb == 'M' && contours++ % 2 == 0) glyphs.emplace_back();
      glyphs.back().push_back(command);
    }
    return glyphs;
  };
  const auto same = [](const std::vector<RecordedPath::Command>& a, const std::vector<RecordedPath::Command>& b) {
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
      return x.verb == y.verb && x.coordinates == y.coordinates;
    });
  };
  const auto touches = [](const std::vector<RecordedPath::Command>& glyph, const WindowedPath& window) {
    return std::ranges::any_of(glyph, [&](const RecordedPath::Command& c) {
      for (std::size_t i = 0; i < c.coordinates.size(); i += 2) {
        const float x = c.coordinates[i], y = c.coordinates[i + 1];
        if (x >= window.left && x <= window.right && y >= window.top && y <= window.bottom) return true;
      }
      return false;
    });
  };
  const auto all = glyphs_of(full);
  struct Case {
    const char* name;
    float left, top, right, bottom;
    bool nothing;
  };
  const Case cases[] = {
      // The window's edges cut glyphs 8 and 10 in half.
      {"a window across the line", 8.5f * advance, 0, 10.5f * advance, 200, false},
      {"a window a hair inside the last glyph", 23.95f * advance, 0, 2000, 200, false},
      {"a window a hair inside the first glyph", -100, 0, 0.05f * advance, 200, false},
      {"a window over the tops of the letters", 0, 0, 2000, baseline - 0.4f * size, false},
      {"a window above the line", 0, 0, 2000, baseline - 2 * size, true},
      {"a window below the line", 0, baseline + size, 2000, 400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowedPath windowed(c.left, c.top, c.right, c.bottom);
    add_line_outline(windowed, face, line, size, 0, baseline);
    const auto kept = glyphs_of(windowed);
    if (c.nothing) {
      EXPECT_TRUE(kept.empty());
      continue;
    }
    // The kept glyphs are a run of the line's, each in its own place.
    ASSERT_FALSE(kept.empty());
    const auto first = static_cast<std::size_t>(
        std::ranges::find_if(all, [&](const auto& glyph) { return same(glyph, kept[0]); }) - all.begin());
    ASSERT_LE(first + kept.size(), all.size());
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(same(kept[i], all[first + i])) << i;
    for (std::size_t g = 0; g < all.size(); ++g) {
      const bool kept_here = g >= first && g < first + kept.size();
      if (touches(all[g], windowed)) {
        EXPECT_TRUE(kept_here) << "glyph " << g << " meets the window";
      }
      // The face's extent reaches a little over one em left of the pen and two right of it.
      const float pen = static_cast<float>(g) * advance;
      if (pen > c.right + 2 * size || pen + advance < c.left - 2 * size) {
        EXPECT_FALSE(kept_here) << "glyph " << g << " lies far from the window";
      }
    }
  }
}

// A face keeps the outlines it has read, up to a bound. Two faces of the same font read every glyph in
// opposite orders, so that each keeps the glyphs the other reads afresh: kept and fresh outlines are
// compared on both sides of the bound.
TEST(GlyphOutline, AKeptOutlineIsTheOneReadFromTheFont) {
  const FaceRecord record{{"DejaVu Sans"}, 400, 5, FaceStyle::normal, testing::dejavu_files().regular, 0};
  const auto forwards = load_face(record), backwards = load_face(record);
  ASSERT_TRUE(forwards && backwards);
  constexpr std::uint32_t kGlyphs = 7000;  // past the font's last glyph
  std::size_t segments = 0;
  for (std::uint32_t glyph = 0; glyph < kGlyphs; ++glyph) segments += forwards->outline(glyph).size();
  for (std::uint32_t glyph = kGlyphs; glyph-- > 0;) backwards->outline(glyph);
  ASSERT_GT(segments, 100'000u);  // far more than a face keeps
  for (const auto& face : {forwards, backwards}) {
    EXPECT_LE(face->kept_segments(), Face::kMaxKeptSegments);
    EXPECT_GT(face->kept_segments(), Face::kMaxKeptSegments - 1000);  // no glyph of the font is that long
  }
  for (std::uint32_t glyph = 0; glyph < kGlyphs; ++glyph) {
    ASSERT_EQ(forwards->outline(glyph), backwards->outline(glyph)) << "glyph " << glyph;
  }
  EXPECT_EQ(forwards->outline(forwards->glyph_of(U'o')).size(), 16u);
}

// A glyph FreeType cannot load is not kept as if it had no outline, so that a read that failed for want
// of memory is tried again; a space, which truly has none, is kept.
TEST(GlyphOutline, OnlyOutlinesReadWithoutFailureAreKept) {
  const FaceRecord record{{"DejaVu Sans"}, 400, 5, FaceStyle::normal, testing::dejavu_files().regular, 0};
  const auto face = load_face(record);
  ASSERT_TRUE(face);
  constexpr std::uint32_t kPastTheLastGlyph = 100'000;
  EXPECT_TRUE(face->outline(kPastTheLastGlyph).empty());
  EXPECT_EQ(face->kept_segments(), 0u);
  const std::uint32_t space = face->glyph_of(U' ');
  ASSERT_NE(space, 0u);
  EXPECT_TRUE(face->outline(space).empty());
  EXPECT_EQ(face->kept_segments(), 1u);
  EXPECT_TRUE(face->outline(space).empty());
  EXPECT_EQ(face->kept_segments(), 1u);
}

}  // namespace
}  // namespace lv_annotate::text
