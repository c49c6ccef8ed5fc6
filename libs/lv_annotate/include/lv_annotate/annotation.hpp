#pragma once
// One vector annotation placed on a picture, as the front end edits it and documents store it. In JSON
// it is an object tagged by "kind" (anywhere among its keys), or an array whose first element is the
// kind and whose other elements are the kind's fields in order.
//
// A record holds what it was given: empty texts, empty point lists, negative sizes and repeated ids are
// for the drawing code to refuse. Copying a record copies everything it owns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lv_annotate/geometry.hpp"

namespace lv_annotate::model {

// The fields of each kind, in the order the array form lists them and the writer writes them; use
// them as Annotation::Arrow, Annotation::Rect, ... They are declared outside Annotation because a
// nested struct's default member values do not count until the enclosing struct is complete, which
// would leave the variant below without a default constructor.
namespace kinds {

struct Arrow {
  std::string id;
  Point start;
  Point end;
  Stroke stroke;
  std::optional<Point> via;
  bool head = true;
  Color outline = kOpaqueWhite;
  friend bool operator==(const Arrow&, const Arrow&) = default;
};

struct Rect {
  std::string id;
  model::Rect bounds;
  std::optional<Stroke> stroke;
  std::optional<Color> fill;
  double corner_radius = 0;
  double rotation = 0;
  Color outline = kOpaqueWhite;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Ellipse {
  std::string id;
  model::Rect bounds;
  std::optional<Stroke> stroke;
  std::optional<Color> fill;
  double rotation = 0;
  Color outline = kOpaqueWhite;
  friend bool operator==(const Ellipse&, const Ellipse&) = default;
};

struct Text {
  std::string id;
  Point position;
  std::string content;
  Color color;
  double size = 0;
  std::optional<Color> background;
  double rotation = 0;
  Color outline = kOpaqueWhite;
  friend bool operator==(const Text&, const Text&) = default;
};

struct Marker {
  std::string id;
  Point position;
  std::uint32_t number = 0;
  Color color;
  double radius = 0;
  double rotation = 0;
  Color outline = kOpaqueWhite;
  friend bool operator==(const Marker&, const Marker&) = default;
};

struct Stamp {
  std::string id;
  Point position;
  StampSymbol symbol = StampSymbol::check;
  Color color;
  double radius = 0;
  std::optional<std::string> label;
  double rotation = 0;
  Color outline = kOpaqueWhite;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

struct Emoji {
  std::string id;
  Point center;
  double size = 0;
  std::string glyph;
  double rotation = 0;
  Color outline = kOpaqueWhite;
  friend bool operator==(const Emoji&, const Emoji&) = default;
};

struct Highlight {
  std::string id;
  model::Rect bounds;
  Color color;
  double rotation = 0;
  friend bool operator==(const Highlight&, const Highlight&) = default;
};

struct Redaction {
  std::string id;
  model::Rect bounds;
  RedactionMethod method = RedactionMethod::solid;
  RedactionShape shape = RedactionShape::rect;
  friend bool operator==(const Redaction&, const Redaction&) = default;
};

struct Image {
  std::string id;
  model::Rect bounds;
  std::string src;  // a PNG data URL, checked by the drawing code
  std::optional<double> rotation;
  std::optional<double> opacity;
  std::optional<Color> outline;
  friend bool operator==(const Image&, const Image&) = default;
};

struct Pen {
  std::string id;
  std::vector<Point> points;
  Stroke stroke;
  bool highlighter = false;
  Color outline = kOpaqueWhite;
  friend bool operator==(const Pen&, const Pen&) = default;
};

}  // namespace kinds

struct Annotation {
  using Arrow = kinds::Arrow;
  using Rect = kinds::Rect;
  using Ellipse = kinds::Ellipse;
  using Text = kinds::Text;
  using Marker = kinds::Marker;
  using Stamp = kinds::Stamp;
  using Emoji = kinds::Emoji;
  using Highlight = kinds::Highlight;
  using Redaction = kinds::Redaction;
  using Image = kinds::Image;
  using Pen = kinds::Pen;

  // The alternatives in the order of their kind names, which is also the order the reader lists them in
  // its message for an unknown kind.
  using Kind =
      std::variant<Arrow, Rect, Ellipse, Text, Marker, Stamp, Emoji, Highlight, Redaction, Image, Pen>;
  Kind kind;

  const std::string& id() const;
  // "arrow", "rect", ...: the value of the JSON key "kind".
  std::string_view kind_name() const;

  friend bool operator==(const Annotation&, const Annotation&) = default;
};

// Reads one annotation; the first problem met is the failure, with the reader's message. Values inside
// an annotation report an over-long array as "{n} elements in sequence" whatever `ctx` says.
Status read_json(const Json& v, Annotation& out, const ReadContext& ctx = {});
lv_base::json::Read<Annotation> read_annotation(const Json& v);
// A JSON array of annotations; one bad element fails the whole list with that element's message.
lv_base::json::Read<std::vector<Annotation>> read_annotations(const Json& v);

// The kind first, then every field in declaration order; an empty optional is written as null, and the
// arrow's "head" only when it is false.
Json to_json(const Annotation& a);
// Compact JSON text of a list, the same bytes for the same list: part of in-memory cache keys.
std::string to_json_text(const std::vector<Annotation>& annotations);

}  // namespace lv_annotate::model
