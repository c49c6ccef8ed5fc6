/*
 * Carries the model's shapes and enums between JSON and C++ in both directions. A record reader
 * pairs each key with a member of `out` and leaves the reading to `read_record`. Enums share one
 * name table per type between reading and writing, so a name that `to_json` writes is one that
 * `read_enum` looks up.
 */
#include "lv_annotate/geometry.hpp"

#include <nlohmann/json.hpp>

namespace lv_annotate::model {
namespace {

using lv_base::json::Field;
using lv_base::json::read_record;
using lv_base::json::required;

// The position of a name is the enumerator's numeric value: "heart" at index 2 reads as the
// enumerator with value 2, and is written from it. Reordering a table without its enum silently
// changes what stored names mean.
constexpr std::string_view kStampSymbols[] = {"check",       "cross", "heart", "star", "question",
                                              "exclamation", "info",  "flag",  "lock", "pause"};
constexpr std::string_view kRedactionMethods[] = {"solid", "pixelate", "erase"};
constexpr std::string_view kRedactionShapes[] = {"rect", "ellipse"};

// On a name outside the table the error is passed on and `out` keeps its old value.
template <class Enum, std::size_t N>
Status read_enum(const Json& v, Enum& out, const std::string_view (&names)[N]) {
  auto index = lv_base::json::read_variant_name(v, names);
  if (!index) return std::unexpected(index.error());
  out = static_cast<Enum>(*index);
  return {};
}

}  // namespace

// The enumerator's value indexes the table unchecked, so each enumerator needs an entry.
std::string_view name_of(StampSymbol symbol) { return kStampSymbols[static_cast<std::size_t>(symbol)]; }
std::string_view name_of(RedactionMethod method) {
  return kRedactionMethods[static_cast<std::size_t>(method)];
}
std::string_view name_of(RedactionShape shape) { return kRedactionShapes[static_cast<std::size_t>(shape)]; }

Status read_json(const Json& v, Point& out, const ReadContext& ctx) {
  const Field fields[] = {required("x", out.x), required("y", out.y)};
  return read_record(v, "struct Point", fields, ctx);
}

Status read_json(const Json& v, Rect& out, const ReadContext& ctx) {
  const Field fields[] = {required("x", out.x), required("y", out.y), required("width", out.width),
                          required("height", out.height)};
  return read_record(v, "struct Rect", fields, ctx);
}

Status read_json(const Json& v, Color& out, const ReadContext& ctx) {
  const Field fields[] = {required("r", out.r), required("g", out.g), required("b", out.b),
                          required("a", out.a)};
  return read_record(v, "struct Color", fields, ctx);
}

Status read_json(const Json& v, Stroke& out, const ReadContext& ctx) {
  const Field fields[] = {required("color", out.color), required("width", out.width)};
  return read_record(v, "struct Stroke", fields, ctx);
}

Status read_json(const Json& v, StampSymbol& out, const ReadContext&) {
  return read_enum(v, out, kStampSymbols);
}
Status read_json(const Json& v, RedactionMethod& out, const ReadContext&) {
  return read_enum(v, out, kRedactionMethods);
}
Status read_json(const Json& v, RedactionShape& out, const ReadContext&) {
  return read_enum(v, out, kRedactionShapes);
}

Json to_json(const Point& p) { return Json{{"x", p.x}, {"y", p.y}}; }

Json to_json(const Rect& r) { return Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

Json to_json(const Color& c) { return Json{{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}}; }

// The colour is nested as an object of its own, matching the single "color" field the reader asks
// for.
Json to_json(const Stroke& s) { return Json{{"color", to_json(s.color)}, {"width", s.width}}; }

Json to_json(StampSymbol symbol) { return Json(name_of(symbol)); }
Json to_json(RedactionMethod method) { return Json(name_of(method)); }
Json to_json(RedactionShape shape) { return Json(name_of(shape)); }

// `nlohmann::json` keeps object keys in a sorted map, so this dumps as height, width, x, y
// whatever order is written here.
nlohmann::json to_sorted_json(const Rect& r) {
  return nlohmann::json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

}  // namespace lv_annotate::model
