// Text recognition around a scripted engine: what the engine is handed, how its answer becomes lines and
// words, and the reading order.

#include "lv_edit/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "line_order.hpp"
#include "pictures.hpp"
#include "utf16_text.hpp"

namespace lv_edit::vision {
namespace {

// Answers a fixed reading, or a fixed error, and keeps the picture it was handed.
class ScriptedBackend final : public TextBackend {
 public:
  explicit ScriptedBackend(std::expected<Reading, EditError> answer) : answer_(std::move(answer)) {}
  std::expected<Reading, EditError> read(const RgbaRaster& premultiplied) const override {
    ++calls;
    handed = premultiplied;
    return answer_;
  }
  mutable int calls = 0;
  mutable RgbaRaster handed;

 private:
  std::expected<Reading, EditError> answer_;
};

// One line whose every non-blank word is placed, each at its own 10-pixel column.
ReadLine line_with_runs(std::u16string text, EdgeBox box) {
  ReadLine line{text, box, {}};
  for (const CodeUnitRange& word : split_words(text)) {
    const auto left = static_cast<std::int32_t>(word.first * 10);
    line.runs.push_back({word.first, word.count, {left, box.top, left + 8, box.bottom}});
  }
  return line;
}

TEST(TextRecognition, TheEngineReadsAPremultipliedCopy) {
  RgbaRaster picture = testing::solid(3, 1, {200, 100, 50, 128});
  picture.rgba[4] = 7, picture.rgba[5] = 8, picture.rgba[6] = 9, picture.rgba[7] = 0;  // hidden colour
  picture.rgba[8] = 1, picture.rgba[9] = 2, picture.rgba[10] = 3, picture.rgba[11] = 255;
  ScriptedBackend backend(Reading{});
  ASSERT_TRUE(recognize_text(picture, backend));
  // (200 × 128 + 127) div 255 = 100; a transparent pixel reads as black; an opaque one is unchanged.
  EXPECT_EQ(backend.handed.rgba, (std::vector<std::uint8_t>{100, 50, 25, 128, 0, 0, 0, 0, 1, 2, 3, 255}));
  EXPECT_EQ(backend.handed.width, 3u);
  EXPECT_EQ(picture.rgba[0], 200);  // the caller's picture is untouched
}

TEST(TextRecognition, AnEmptyPictureHasNoLinesAndTheEngineIsNotAsked) {
  for (RgbaRaster picture : {RgbaRaster{0, 5, {}}, RgbaRaster{5, 0, {}}}) {
    ScriptedBackend backend(std::unexpected(EditError::failed("must not be called")));
    auto lines = recognize_text(picture, backend);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->empty());
    EXPECT_EQ(backend.calls, 0);
  }
}

TEST(TextRecognition, TheEnginesFailureIsTheResult) {
  ScriptedBackend backend(std::unexpected(EditError::unavailable("no language data")));
  auto lines = recognize_text(testing::solid(4, 4, {255, 255, 255, 255}), backend);
  ASSERT_FALSE(lines);
  EXPECT_EQ(lines.error(), EditError::unavailable("no language data"));
}

TEST(TextRecognition, EdgeBoxesBecomeLeftTopWidthAndHeight) {
  struct Case {
    EdgeBox box;
    double x, y, w, h;
  };
  const Case cases[] = {
      {{100, 50, 300, 100}, 100, 50, 200, 50},
      {{0, 0, 1, 1}, 0, 0, 1, 1},
      {{-3, -2, 4, 5}, -3, -2, 7, 7},  // the engine may reach past the picture's edge
      {{-2147483000, 0, 2147483000, 1}, -2147483000, 0, 4294966000, 1},  // wider than 32 bits can count
  };
  for (const Case& c : cases) {
    ScriptedBackend backend(Reading{ReadLine{u"total", c.box, {{0, 5, c.box}}}});
    auto lines = recognize_text(testing::solid(400, 200, {255, 255, 255, 255}), backend);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 1u);
    const TextLine& got = lines->front();
    EXPECT_EQ((std::array{got.x, got.y, got.w, got.h}), (std::array{c.x, c.y, c.w, c.h}));
    ASSERT_EQ(got.words.size(), 1u);
    EXPECT_EQ((std::array{got.words[0].x, got.words[0].y, got.words[0].w, got.words[0].h}),
              (std::array{c.x, c.y, c.w, c.h}));
  }
}

TEST(TextRecognition, LinesKeepTheirSpacesAndBlankLinesAreLeftOut) {
  ReadLine spaced{u"  total  ", {0, 0, 90, 10}, {{2, 5, {20, 0, 70, 10}}}};
  ReadLine blank = line_with_runs(u" \t\u00A0\u3000 ", {0, 20, 50, 30});
  ReadLine empty = line_with_runs(u"", {0, 40, 50, 50});
  ScriptedBackend backend(Reading{blank, spaced, empty});
  auto lines = recognize_text(testing::solid(100, 100, {255, 255, 255, 255}), backend);
  ASSERT_TRUE(lines);
  const std::vector<TextLine> expected{
      {"  total  ", 0, 0, 90, 10, {{"total", 20, 0, 50, 10}}},
  };
  EXPECT_EQ(*lines, expected);
}

TEST(TextRecognition, AWordIsBoxedByTheRunsItOverlapsOrLeftOut) {
  // "ab cd ef": "ab" is one run, "cd" spans two runs, "ef" has none and is dropped; the line stays.
  ReadLine line{
      u"ab cd ef", {0, 0, 80, 10}, {{0, 2, {0, 0, 20, 10}}, {3, 1, {30, 2, 40, 9}}, {4, 1, {41, 1, 50, 12}}}};
  ScriptedBackend backend(Reading{line});
  auto lines = recognize_text(testing::solid(100, 100, {255, 255, 255, 255}), backend);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 1u);
  const std::vector<TextWord> expected{{"ab", 0, 0, 20, 10}, {"cd", 30, 1, 20, 11}};
  EXPECT_EQ(lines->front().words, expected);
  EXPECT_EQ(lines->front().text, "ab cd ef");
}

TEST(TextWords, WordsAreRunsOfCodeUnitsThatAreNotWhiteSpace) {
  struct Case {
    std::u16string text;
    std::vector<CodeUnitRange> words;
  };
  const Case cases[] = {
      {u"  total  ", {{2, 5}}},
      {u"a b", {{0, 1}, {2, 1}}},
      {u"\U0001F600\U0001F601 x", {{0, 4}, {5, 1}}},  // two code units per astral character, one word
      {u"a\u2003b\u202Fc\u0085d\u200Be", {{0, 1}, {2, 1}, {4, 1}, {6, 3}}},  // U+200B is not white space
      {u"\t\n\v\f\r \u1680\u2028\u2029\u205F\u3000", {}},
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_words(c.text), c.words) << to_utf8(c.text);
}

TEST(TextWords, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(to_utf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(to_utf8(std::u16string{u'a', char16_t(0xD83D), u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(to_utf8(std::u16string{char16_t(0xDE00), char16_t(0xD83D)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(to_utf16("\xF0\x9F\x98\x80 \xC3\xA9"), u"\U0001F600 \u00E9");
  // Malformed bytes: a lone continuation, an over-long slash, a truncated sequence, an encoded surrogate.
  EXPECT_EQ(to_utf16("\x80"
                     "a"
                     "\xC0\xAF"
                     "\xE2\x82"
                     "\xED\xA0\x80"),
            std::u16string(u"\uFFFDa\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"));
}

TEST(TextRecognition, AnAstralWordIsOneWordAndKeepsItsCharacters) {
  ReadLine line{
      u"\U0001F600\U0001F601 ok", {0, 0, 50, 10}, {{0, 4, {0, 0, 20, 10}}, {5, 2, {30, 0, 50, 10}}}};
  ScriptedBackend backend(Reading{line});
  auto lines = recognize_text(testing::solid(100, 100, {255, 255, 255, 255}), backend);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->front().words.size(), 2u);
  EXPECT_EQ(lines->front().words[0].text, "\xF0\x9F\x98\x80\xF0\x9F\x98\x81");
  EXPECT_EQ(lines->front().words[1].text, "ok");
}

TextLine at(std::string name, double x, double y, double h) {
  return TextLine{std::move(name), x, y, 10, h, {}};
}

std::vector<std::string> names(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const TextLine& line : lines) out.push_back(line.text);
  return out;
}

TEST(LineOrder, RowsFromTheTopAndLeftToRightWithinARow) {
  struct Case {
    std::vector<TextLine> lines;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      // y 100 and 104, heights 20 and 10: 0.5 × 10 = 5 > 4, one row, by x.
      {{at("right", 300, 100, 20), at("left", 10, 104, 10)}, {"left", "right"}},
      // y 100 and 106: 5 < 6, two rows, by y.
      {{at("lower", 10, 106, 10), at("upper", 300, 100, 20)}, {"upper", "lower"}},
      // Exactly half the smaller height apart is not one row.
      {{at("b", 0, 105, 10), at("a", 50, 100, 10)}, {"a", "b"}},
      // Equal boxes keep the engine's order.
      {{at("first", 5, 5, 10), at("second", 5, 5, 10), at("third", 5, 5, 10)}, {"first", "second", "third"}},
      // Two rows of three, given out of order.
      {{at("r2c3", 300, 52, 20), at("r1c2", 150, 3, 20), at("r2c1", 0, 50, 20), at("r1c3", 300, 0, 20),
        at("r1c1", 0, 1, 20), at("r2c2", 150, 49, 20)},
       {"r1c1", "r1c2", "r1c3", "r2c1", "r2c2", "r2c3"}},
  };
  for (const Case& c : cases) {
    std::vector<TextLine> lines = c.lines;
    order_lines(lines);
    EXPECT_EQ(names(lines), c.order);
  }
}

TEST(LineOrder, ANonTransitiveRuleStillGivesEveryLineOnceInAFixedOrder) {
  // a shares a row with b and b with c (8 < 10), but a not with c (16 > 10): a before c by y, c before b
  // by x, b before a by x. No order satisfies all three; the merge keeps a first (c does not read before
  // it) and puts c before b.
  std::vector<TextLine> lines{at("a", 200, 100, 20), at("b", 100, 108, 20), at("c", 0, 116, 20)};
  order_lines(lines);
  EXPECT_EQ(names(lines), (std::vector<std::string>{"a", "c", "b"}));
}

bool is_strict_weak_order(const std::vector<TextLine>& lines) {
  const auto equivalent = [](const TextLine& a, const TextLine& b) {
    return !reads_before(a, b) && !reads_before(b, a);
  };
  for (const TextLine& a : lines) {
    if (reads_before(a, a)) return false;
    for (const TextLine& b : lines) {
      for (const TextLine& c : lines) {
        if (reads_before(a, b) && reads_before(b, c) && !reads_before(a, c)) return false;
        if (equivalent(a, b) && equivalent(b, c) && !equivalent(a, c)) return false;
      }
    }
  }
  return true;
}

TEST(LineOrder, WhereTheRuleIsConsistentTheOrderIsThatOfAStableSort) {
  std::mt19937 random(37);
  std::uniform_int_distribution<int> coordinate(0, 12);
  std::uniform_int_distribution<int> height(1, 12);
  std::uniform_int_distribution<int> count(2, 6);
  int consistent = 0, inconsistent = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<TextLine> lines;
    const int n = count(random);
    for (int i = 0; i < n; ++i)
      lines.push_back(at(std::to_string(i), coordinate(random), coordinate(random), height(random)));
    std::vector<TextLine> ours = lines;
    order_lines(ours);
    if (!is_strict_weak_order(lines)) {
      ++inconsistent;
      std::vector<std::string> sorted_names = names(ours);
      std::sort(sorted_names.begin(), sorted_names.end());
      std::vector<std::string> original = names(lines);
      std::sort(original.begin(), original.end());
      EXPECT_EQ(sorted_names, original);  // still every line once
      continue;
    }
    ++consistent;
    std::vector<TextLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), reads_before);
    std::string described;
    for (const TextLine& line : lines)
      described += " " + line.text + "(x " + std::to_string(line.x) + " y " + std::to_string(line.y) + " h " +
                   std::to_string(line.h) + ")";
    ASSERT_EQ(names(ours), names(sorted)) << described;
  }
  // Both kinds of input were met often enough to mean something.
  EXPECT_GT(consistent, 500);
  EXPECT_GT(inconsistent, 200);
}

TEST(LineOrder, ManyOverlappingLinesAreOrderedWithoutFault) {
  // A staircase of tall lines, each sharing a row with its next few: the comparison is far from
  // transitive, which a library sort may answer by reading past the ends of the list.
  std::vector<TextLine> lines;
  for (int i = 0; i < 5000; ++i) lines.push_back(at(std::to_string(i), (i * 7919) % 1000, i * 3.0, 20));
  std::vector<std::string> before = names(lines);
  order_lines(lines);
  std::vector<std::string> after = names(lines);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}

TEST(TextRecognition, LinesAreWrittenWithTheirWordsInKeyOrder) {
  const TextLine line{"  total ", 1.5, 2, 3, 4, {{"total", 5, 6, 7, 8.25}}};
  EXPECT_EQ(to_json(line).dump(), R"({"text":"  total ","x":1.5,"y":2.0,"w":3.0,"h":4.0,)"
                                  R"("words":[{"text":"total","x":5.0,"y":6.0,"w":7.0,"h":8.25}]})");
}

}  // namespace
}  // namespace lv_edit::vision
