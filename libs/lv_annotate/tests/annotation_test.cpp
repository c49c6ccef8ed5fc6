/*
 * Checks that annotations survive the trip from JSON to records and back. Text goes through
 * parse_strict to a JSON value, read_annotation or read_annotations turns that into records, and
 * to_json with to_compact_text, or to_json_text for lists, writes them out again. Results are
 * compared as exact text, so field order, spacing and error wording all count. The fixture
 * directory and the list of kind names are shared by several tests; the other inputs are built in
 * place.
 */
#include "lv_annotate/annotation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "lv_base/json_write.hpp"

namespace lv_annotate::model {
namespace {

using lv_base::json::parse_strict;
using lv_base::json::to_compact_text;

const std::filesystem::path kFixtures = LV_ANNOTATION_FIXTURES;

// Read in binary so that line ends reach the byte comparisons untouched. A file that cannot be
// opened gives an empty string, which the callers' checks then have to catch.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// ASSERT_ macros need a function returning void, so a failed parse is recorded with EXPECT_ and a
// null value handed back. Its size is 0, which stops the callers that demand a minimum number of
// cases.
Json parse_file(const std::filesystem::path& path) {
  auto parsed = parse_strict(file_text(path));
  EXPECT_TRUE(parsed) << path << ": " << parsed.error().message;
  return parsed ? *parsed : Json();
}

std::string written(const Annotation& a) { return to_compact_text(to_json(a)); }

// The order matters: a name's position must equal the index of its alternative in
// Annotation::kind, "arrow" being 0 and "pen" 10. Each name is also the stem of its fixture file.
constexpr std::string_view kKinds[] = {"arrow", "rect",      "ellipse",   "text",  "marker", "stamp",
                                       "emoji", "highlight", "redaction", "image", "pen"};

TEST(AnnotationFixtures, EveryKindReadsAndIsWrittenBackByteForByte) {
  for (std::size_t index = 0; index < std::size(kKinds); ++index) {
    SCOPED_TRACE(kKinds[index]);
    std::string text = file_text(kFixtures / (std::string(kKinds[index]) + ".json"));
    // The writer ends without a newline while the fixture file has one, so it is taken off before
    // the texts are compared. The check also keeps pop_back from running on an empty string.
    ASSERT_TRUE(text.ends_with('\n'));
    text.pop_back();
    auto parsed = parse_strict(text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    auto annotation = read_annotation(*parsed);
    ASSERT_TRUE(annotation) << annotation.error().message;
    EXPECT_EQ(annotation->kind.index(), index);
    EXPECT_EQ(annotation->kind_name(), kKinds[index]);
    EXPECT_EQ(written(*annotation), text);
    // The written text reads back as an equal record.
    EXPECT_EQ(read_annotation(*parse_strict(written(*annotation))), annotation);
  }
}

TEST(AnnotationFixtures, InputsReadWithTheirDefaults) {
  const Json cases = parse_file(kFixtures / "valid.json");
  // A minimum count, so that a fixture cut short or empty cannot pass by never entering the loop.
  ASSERT_GE(cases.size(), 10u);
  for (const Json& c : cases) {
    SCOPED_TRACE(to_compact_text(c["input"]));
    auto annotation = read_annotation(c["input"]);
    ASSERT_TRUE(annotation) << annotation.error().message;
    EXPECT_EQ(written(*annotation), c["written"].get<std::string>());
  }
}

TEST(AnnotationFixtures, InvalidInputsFailWithTheExactMessage) {
  const Json cases = parse_file(kFixtures / "invalid.json");
  ASSERT_GE(cases.size(), 40u);
  for (const Json& c : cases) {
    const std::string expected = c["message"].get<std::string>();
    // Asked before indexing, because looking up an absent key in a const JSON object is undefined.
    if (c.contains("text")) {
      // JSON text that no value can hold: the strict parse itself refuses it.
      SCOPED_TRACE(c["text"].get<std::string>());
      auto parsed = parse_strict(c["text"].get<std::string>());
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().message, expected);
      continue;
    }
    SCOPED_TRACE(to_compact_text(c["input"]));
    auto annotation = read_annotation(c["input"]);
    ASSERT_FALSE(annotation) << written(*annotation);
    EXPECT_EQ(annotation.error().message, expected);
  }
}

TEST(AnnotationRecord, ReadsTheArrowsDefaultsAndWritesHeadOnlyWhenFalse) {
  auto arrow = read_annotation(
      *parse_strict(R"({"kind":"arrow","id":"a","start":[0,0],"end":[9,9],"stroke":[[1,2,3,4],2]})"));
  ASSERT_TRUE(arrow);
  const auto& a = std::get<Annotation::Arrow>(arrow->kind);
  EXPECT_TRUE(a.head);
  EXPECT_FALSE(a.via);
  EXPECT_EQ(a.outline, kOpaqueWhite);
  EXPECT_EQ(arrow->id(), "a");

  // Changed in a copy, so the original still has its head set for the last check, where the key
  // must be absent altogether.
  Annotation headless = *arrow;
  std::get<Annotation::Arrow>(headless.kind).head = false;
  EXPECT_NE(written(headless).find(R"("via":null,"head":false,"outline")"), std::string::npos);
  EXPECT_EQ(written(*arrow).find("head"), std::string::npos);
}

TEST(AnnotationRecord, NonFiniteNumbersAreWrittenAsNull) {
  Annotation image{Annotation::Image{"i", Rect{0, 0, 1, 1}, "", std::nan(""), 0.5, std::nullopt}};
  const std::string text = written(image);
  EXPECT_NE(text.find(R"("rotation":null,"opacity":0.5)"), std::string::npos);
  // In an optional field it reads back as none; in a required one it no longer reads.
  auto back = read_annotation(*parse_strict(text));
  ASSERT_TRUE(back);
  EXPECT_FALSE(std::get<Annotation::Image>(back->kind).rotation);

  Annotation highlight{Annotation::Highlight{"h", Rect{0, 0, 1, 1}, Color{}, INFINITY}};
  auto failed = read_annotation(*parse_strict(written(highlight)));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "invalid type: null, expected f64");
}

TEST(AnnotationList, OneBadElementFailsTheWholeList) {
  // The second element lacks its bounds and the third has an unknown kind; the message is the
  // second's, so the first fault in list order is the one reported.
  auto list = read_annotations(*parse_strict(
      R"([{"kind":"rect","id":"a","bounds":[0,0,1,1]},{"kind":"rect","id":"b"},{"kind":"nope"}])"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, "missing field `bounds`");
  EXPECT_EQ(read_annotations(*parse_strict(R"({"kind":"rect"})")).error().message,
            "invalid type: map, expected a sequence");

  auto empty = read_annotations(*parse_strict("[]"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(to_json_text(*empty), "[]");
}

TEST(AnnotationList, WritingTheSameListTwiceGivesTheSameBytes) {
  std::vector<Annotation> list;
  for (std::string_view kind : kKinds) {
    auto a = read_annotation(parse_file(kFixtures / (std::string(kind) + ".json")));
    ASSERT_TRUE(a);
    list.push_back(*a);
  }
  const std::string first = to_json_text(list);
  EXPECT_EQ(first, to_json_text(list));
  // The copy has storage of its own, so equal bytes show that the output depends on values alone.
  EXPECT_EQ(first, to_json_text(std::vector<Annotation>(list)));
  EXPECT_TRUE(first.starts_with(R"([{"kind":"arrow","id":"a1",)"));
  // "Héllo" takes 6 bytes in UTF-8, as é takes two, so the first white space must come directly
  // after that word.
  EXPECT_EQ(first.find_first_of(" \n\t"), first.find("Héllo") + 6);  // the only space is inside a text
  EXPECT_EQ(read_annotations(*parse_strict(first)), list);
}

TEST(AnnotationList, ReadsBackLargeDocumentsInLinearTime) {
  // A long pen stroke and a long list: reading their written form must take time in proportion to
  // it. A fault turns the few hundred milliseconds into minutes, hence the generous bound.
  Annotation::Pen stroke{"p", {}, Stroke{Color{1, 2, 3, 255}, 4}};
  // Steps of 0.25 and offsets of 0.5 are exact in binary, so the equality check below needs no
  // tolerance.
  for (int i = 0; i < 200'000; ++i) stroke.points.push_back({i * 0.25, (i % 977) - 0.5});
  std::vector<Annotation> many;
  for (int i = 0; i < 20'000; ++i) {
    many.push_back(Annotation{
        Annotation::Rect{std::to_string(i), Rect{double(i), 1, 2, 3}, std::nullopt, Color{9, 8, 7, 255}}});
  }
  // One annotation with 200,000 points, then 20,000 small ones: growth within a record and growth
  // of the list are timed separately.
  const std::vector<Annotation> cases[] = {{Annotation{stroke}}, many};
  for (const auto& list : cases) {
    SCOPED_TRACE(list.size());
    const std::string text = to_json_text(list);
    // Started after the writing, so only parsing and reading count towards the limit.
    const auto start = std::chrono::steady_clock::now();
    auto parsed = parse_strict(text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    auto back = read_annotations(*parsed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(back, list);
  }
}

TEST(AnnotationRecord, ACopySharesNothingWithItsOriginal) {
  // Held by pointer so that it can be destroyed before the copy is read. The input is the
  // positional form, an array with the kind first instead of an object with keys.
  auto original = std::make_unique<Annotation>(
      *read_annotation(*parse_strict(R"(["pen","p",[[1,2],[3,4],[5,6]],[[0,0,0,255],2]])")));
  const Annotation copy = *original;
  // Storage shared with the copy would show up as a first point of (-1, -1) instead of (1, 2).
  std::get<Annotation::Pen>(original->kind).points[0] = Point{-1, -1};
  original.reset();
  const auto& pen = std::get<Annotation::Pen>(copy.kind);
  EXPECT_EQ(pen.points, (std::vector<Point>{{1, 2}, {3, 4}, {5, 6}}));
  EXPECT_EQ(copy.id(), "p");
}

}  // namespace
}  // namespace lv_annotate::model
