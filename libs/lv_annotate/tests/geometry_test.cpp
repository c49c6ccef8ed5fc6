/*
 * Pins down the JSON form of the geometry records: what they read, what they write and the exact
 * wording of each failure. A table row names a reader, and its input goes through strict parsing,
 * the record's read_json and then to_json, so a single string holds either the normalised output
 * or the first error. Further tests cover values JSON cannot hold, exact number text and the key
 * order of the generic form.
 */
#include "lv_annotate/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "lv_base/json_write.hpp"

namespace lv_annotate::model {
namespace {

using lv_base::json::Excess;
using lv_base::json::parse_strict;
using lv_base::json::to_compact_text;

// Reads `text` as a `T` and gives its written form, or the reading failure's message.
template <class T>
std::string read_then_write(std::string_view text, Excess excess) {
  // Malformed JSON ends here with the parser's message; a well-formed text of the wrong shape gets
  // past this and fails in read_json below.
  auto parsed = parse_strict(text);
  if (!parsed) return parsed.error().message;
  T value{};
  if (auto s = read_json(*parsed, value, ReadContext{excess}); !s) return s.error().message;
  return to_compact_text(to_json(value));
}

struct Case {
  // A plain function pointer, so one table can mix rows for different record types.
  std::string (*read)(std::string_view, Excess);
  std::string_view text;
  std::string_view outcome;  // the written form, or the message
  // Selects the wording for an array that is too long: [1,2,3,4,5] read as a Rect reports "fewer
  // elements in array" by default and "4 elements in sequence" with in_sequence.
  Excess excess = Excess::in_array;
};

// Each constant is one instantiation of read_then_write; they share a signature and so fit
// Case::read.
constexpr auto kPoint = &read_then_write<Point>;
constexpr auto kRect = &read_then_write<Rect>;
constexpr auto kColor = &read_then_write<Color>;
constexpr auto kStroke = &read_then_write<Stroke>;
constexpr auto kSymbol = &read_then_write<StampSymbol>;
constexpr auto kMethod = &read_then_write<RedactionMethod>;
constexpr auto kShape = &read_then_write<RedactionShape>;

TEST(GeometryRecords, ReadInEitherFormOrGiveTheReadersMessage) {
  // Arrays are read by position and objects by key in any order, but output uses one fixed key
  // order and writes coordinates as floating point, so 10 becomes 10.0 and 1e3 becomes 1000.0.
  // Unknown keys are skipped, while missing or repeated ones fail. Colour channels take integers
  // from 0 to 255, so even 255.0 is refused. A nested failure surfaces with the inner record's
  // message, as when a stroke's colour has three elements.
  const Case cases[] = {
      {kRect, "[10, 20, 30, 40]", R"({"x":10.0,"y":20.0,"width":30.0,"height":40.0})"},
      {kRect, R"({"height":40,"width":30,"y":20,"x":10})",
       R"({"x":10.0,"y":20.0,"width":30.0,"height":40.0})"},
      {kRect, R"({"x":1,"y":2,"width":3,"height":4,"note":"ignored"})",
       R"({"x":1.0,"y":2.0,"width":3.0,"height":4.0})"},
      {kRect, "[0.5, -2, -30, 1e3]", R"({"x":0.5,"y":-2.0,"width":-30.0,"height":1000.0})"},
      {kRect, R"({"x":1,"y":2,"width":3})", "missing field `height`"},
      {kRect, R"({"x":1,"x":1,"y":2,"width":3,"height":4})", "duplicate field `x`"},
      {kRect, "[1,2,3]", "invalid length 3, expected struct Rect with 4 elements"},
      {kRect, "[1,2,3,4,5]", "invalid length 5, expected fewer elements in array"},
      {kRect, "[1,2,3,4,5]", "invalid length 5, expected 4 elements in sequence", Excess::in_sequence},
      {kRect, R"("0,0,1,1")", R"(invalid type: string "0,0,1,1", expected struct Rect)"},
      {kRect, "null", "invalid type: null, expected struct Rect"},
      {kRect, R"([1,2,"3",4])", R"(invalid type: string "3", expected f64)"},
      {kPoint, "[1]", "invalid length 1, expected struct Point with 2 elements"},
      {kPoint, "true", "invalid type: boolean `true`, expected struct Point"},
      {kColor, "[255,0,0,128]", R"({"r":255,"g":0,"b":0,"a":128})"},
      {kColor, R"({"r":255,"g":0,"b":0,"a":127.5})", "invalid type: floating point `127.5`, expected u8"},
      {kColor, R"({"r":256,"g":0,"b":0,"a":255})", "invalid value: integer `256`, expected u8"},
      {kColor, R"({"r":255.0,"g":0,"b":0,"a":255})", "invalid type: floating point `255.0`, expected u8"},
      {kColor, "[0,0,-1,0]", "invalid value: integer `-1`, expected u8"},
      {kColor, R"("#ff0000")", R"(invalid type: string "#ff0000", expected struct Color)"},
      {kStroke, "[[0,0,0,255], 3]", R"({"color":{"r":0,"g":0,"b":0,"a":255},"width":3.0})"},
      {kStroke, R"({"color":[0,0,0,255]})", "missing field `width`"},
      {kStroke, "[[0,0,0]]", "invalid length 3, expected struct Color with 4 elements"},
      {kStroke, "[[0,0,0,255,1],2]", "invalid length 5, expected fewer elements in array"},
      {kStroke, "[]", "invalid length 0, expected struct Stroke with 2 elements"},
      {kSymbol, R"("check")", R"("check")"},
      {kSymbol, R"({"pause": null})", R"("pause")"},
      {kSymbol, R"("Check")",
       "unknown variant `Check`, expected one of `check`, `cross`, `heart`, `star`, `question`, "
       "`exclamation`, `info`, `flag`, `lock`, `pause`"},
      {kSymbol, R"({"check":null,"star":null})", "invalid value: map, expected map with a single key"},
      {kSymbol, "1", "invalid type: integer `1`, expected string or map"},
      {kMethod, R"("erase")", R"("erase")"},
      {kMethod, R"("Solid")", "unknown variant `Solid`, expected one of `solid`, `pixelate`, `erase`"},
      {kShape, R"({"ellipse":{}})", R"("ellipse")"},
      {kShape, R"(" rect")", "unknown variant ` rect`, expected `rect` or `ellipse`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.read(c.text, c.excess), c.outcome);
  }
}

TEST(GeometryRecords, ANonFiniteCoordinateIsWrittenAsNullAndNoLongerReads) {
  // JSON has no NaN, so writing succeeds with null while reading that text back fails: such a
  // rectangle does not survive a round trip.
  const Rect rect{std::nan(""), 2, 3, 4};
  const std::string text = to_compact_text(to_json(rect));
  EXPECT_EQ(text, R"({"x":null,"y":2.0,"width":3.0,"height":4.0})");
  EXPECT_EQ(read_then_write<Rect>(text, Excess::in_array), "invalid type: null, expected f64");
}

TEST(GeometryRecords, EqualRectanglesGiveTheSameText) {
  // Awkward values on purpose: a sum that is not exactly 0.3, a small exponent, a long fraction
  // and a negative zero whose sign must be kept. Text can stand in for equality only if a copy
  // prints identically.
  const Rect a{0.1 + 0.2, 1e-7, 12345678.9, -0.0};
  EXPECT_EQ(to_compact_text(to_json(a)), to_compact_text(to_json(Rect(a))));
  EXPECT_EQ(to_compact_text(to_json(a)),
            R"({"x":0.30000000000000004,"y":1e-07,"width":12345678.9,"height":-0.0})");
}

TEST(GeometryRecords, ARectInAGenericValueHasItsKeysSorted) {
  const Rect rect{10, 20, 30, 40};
  // The generic value orders keys alphabetically, so height comes first here, unlike the x, y,
  // width, height order that to_json gives.
  EXPECT_EQ(to_sorted_json(rect).dump(), R"({"height":40.0,"width":30.0,"x":10.0,"y":20.0})");
}

}  // namespace
}  // namespace lv_annotate::model
