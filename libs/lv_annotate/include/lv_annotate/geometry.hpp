#pragma once
// The small value records annotations are made of, and that several commands take as arguments
// (regions, crops, PDF edits). Positions and lengths are canvas pixels (origin top-left, y down);
// colours are 8-bit with straight alpha. The records hold whatever they were given: a negative width
// or a NaN coordinate is the drawing code's business, not the reader's.
//
// Reading accepts an object with the record's keys or an array of its fields in declaration order;
// writing always gives the object form with the keys in declaration order.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "lv_base/json_read.hpp"

namespace lv_annotate::model {

using lv_base::json::Json;
using lv_base::json::ReadContext;
using lv_base::json::Status;

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kOpaqueWhite{255, 255, 255, 255};

struct Stroke {
  Color color;
  double width = 0;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

enum class StampSymbol { check, cross, heart, star, question, exclamation, info, flag, lock, pause };
enum class RedactionMethod { solid, pixelate, erase };
enum class RedactionShape { rect, ellipse };

// The names these values travel under, in declaration order.
std::string_view name_of(StampSymbol symbol);
std::string_view name_of(RedactionMethod method);
std::string_view name_of(RedactionShape shape);

// Reading. `ctx` says how an over-long array is reported: pass Excess::in_sequence inside an
// annotation, the default for a command argument or a document entry.
Status read_json(const Json& v, Point& out, const ReadContext& ctx = {});
Status read_json(const Json& v, Rect& out, const ReadContext& ctx = {});
Status read_json(const Json& v, Color& out, const ReadContext& ctx = {});
Status read_json(const Json& v, Stroke& out, const ReadContext& ctx = {});
Status read_json(const Json& v, StampSymbol& out, const ReadContext& ctx = {});
Status read_json(const Json& v, RedactionMethod& out, const ReadContext& ctx = {});
Status read_json(const Json& v, RedactionShape& out, const ReadContext& ctx = {});

// Writing, as objects whose keys keep declaration order; lv_base::json::to_compact_text turns them into
// the exact text that cache keys are built from.
Json to_json(const Point& p);
Json to_json(const Rect& r);
Json to_json(const Color& c);
Json to_json(const Stroke& s);
Json to_json(StampSymbol symbol);
Json to_json(RedactionMethod method);
Json to_json(RedactionShape shape);

// A rectangle as a plain (key-sorted) JSON value, for documents whose JSON entry is built as one: the
// same keys and values as to_json, in the order "height", "width", "x", "y".
nlohmann::json to_sorted_json(const Rect& r);

}  // namespace lv_annotate::model
