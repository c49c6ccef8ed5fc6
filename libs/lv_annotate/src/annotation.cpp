/*
 * Reads annotations from JSON and writes them back. For each kind, one `describe` overload names
 * the fields: given a FieldCollector it gathers what a read needs, given a FieldWriter it puts the
 * members into an object. Reading goes from the "kind" tag to an index and through a table of
 * functions to the record of that alternative; writing goes from the variant's index back to the
 * tag. The variant's alternatives and both name tables must therefore keep the same order.
 */
#include "lv_annotate/annotation.hpp"

#include <fmt/format.h>

#include <array>
#include <concepts>
#include <nlohmann/json.hpp>
#include <utility>

#include "lv_base/json_write.hpp"

namespace lv_annotate::model {
namespace {

using lv_base::json::Excess;
using lv_base::json::Field;
using lv_base::json::Read;
using lv_base::json::RecordBody;

// Position is meaning: read_json turns a matched name into its index, and kind_name turns the
// variant's index into a name. "rect" at 1 thus selects and names alternative 1.
constexpr std::string_view kKindNames[] = {"arrow", "rect",      "ellipse",   "text",  "marker", "stamp",
                                           "emoji", "highlight", "redaction", "image", "pen"};
// Used only to build the record name that read_kind passes to read_fields, such as "struct variant
// Annotation::Rect".
constexpr std::string_view kVariantNames[] = {"Arrow", "Rect",      "Ellipse",   "Text",  "Marker", "Stamp",
                                              "Emoji", "Highlight", "Redaction", "Image", "Pen"};
// These compare counts, not order: two swapped names would still compile and would read one kind
// as another.
static_assert(std::size(kKindNames) == std::variant_size_v<Annotation::Kind>);
static_assert(std::size(kVariantNames) == std::variant_size_v<Annotation::Kind>);

// Each kind's fields are listed once, in declaration order, and that one list drives both reading
// and writing. A visitor gets `required`, `defaulted` (missing keeps the record's default, null is an
// error) and `optional` (missing or null mean none).
template <class R, class T>
concept Is = std::same_as<std::remove_const_t<R>, T>;

// `Is` ignores const, so one overload serves both directions: read_kind passes a record to fill,
// to_json a const one to copy from.
void describe(Is<Annotation::Arrow> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("start", a.start);
  v.required("end", a.end);
  v.required("stroke", a.stroke);
  v.optional("via", a.via);
  v.defaulted("head", a.head);
  v.defaulted("outline", a.outline);
}

void describe(Is<Annotation::Rect> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("bounds", a.bounds);
  v.optional("stroke", a.stroke);
  v.optional("fill", a.fill);
  v.defaulted("cornerRadius", a.corner_radius);
  v.defaulted("rotation", a.rotation);
  v.defaulted("outline", a.outline);
}

void describe(Is<Annotation::Ellipse> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("bounds", a.bounds);
  v.optional("stroke", a.stroke);
  v.optional("fill", a.fill);
  v.defaulted("rotation", a.rotation);
  v.defaulted("outline", a.outline);
}

void describe(Is<Annotation::Text> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("position", a.position);
  v.required("content", a.content);
  v.required("color", a.color);
  v.required("size", a.size);
  v.optional("background", a.background);
  v.defaulted("rotation", a.rotation);
  v.defaulted("outline", a.outline);
}

void describe(Is<Annotation::Marker> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("position", a.position);
  v.required("number", a.number);
  v.required("color", a.color);
  v.required("radius", a.radius);
  v.defaulted("rotation", a.rotation);
  v.defaulted("outline", a.outline);
}

void describe(Is<Annotation::Stamp> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("position", a.position);
  v.required("symbol", a.symbol);
  v.required("color", a.color);
  v.required("radius", a.radius);
  v.optional("label", a.label);
  v.defaulted("rotation", a.rotation);
  v.defaulted("outline", a.outline);
}

void describe(Is<Annotation::Emoji> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("center", a.center);
  v.required("size", a.size);
  v.required("glyph", a.glyph);
  v.defaulted("rotation", a.rotation);
  v.defaulted("outline", a.outline);
}

void describe(Is<Annotation::Highlight> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("bounds", a.bounds);
  v.required("color", a.color);
  v.defaulted("rotation", a.rotation);
}

void describe(Is<Annotation::Redaction> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("bounds", a.bounds);
  v.required("method", a.method);
  v.defaulted("shape", a.shape);
}

// Rotation, opacity and outline are optional here, so "not given" stays distinct from any value.
// The other kinds that have a rotation or an outline fall back to the record's default instead.
void describe(Is<Annotation::Image> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("bounds", a.bounds);
  v.required("src", a.src);
  v.optional("rotation", a.rotation);
  v.optional("opacity", a.opacity);
  v.optional("outline", a.outline);
}

void describe(Is<Annotation::Pen> auto& a, auto& v) {
  v.required("id", a.id);
  v.required("points", a.points);
  v.required("stroke", a.stroke);
  v.defaulted("highlighter", a.highlighter);
  v.defaulted("outline", a.outline);
}

// The fields are tied to the members of the record passed to `describe`; read_fields gets no other
// route to it. The record must stay in place until that call returns.
struct FieldCollector {
  std::vector<Field> fields;
  void required(std::string_view key, auto& member) {
    fields.push_back(lv_base::json::required(key, member));
  }
  void defaulted(std::string_view key, auto& member) {
    fields.push_back(lv_base::json::defaulted(key, member));
  }
  void optional(std::string_view key, auto& member) {
    fields.push_back(lv_base::json::optional(key, member));
  }
};

// Types with a to_json of their own go through it; the rest, such as strings and numbers, use
// Json's constructor.
template <class T>
Json value_of(const T& value) {
  if constexpr (requires { to_json(value); }) {
    return to_json(value);
  } else {
    return Json(value);
  }
}

// Being no template, this overload wins over the one above for a pen's points. An empty list gives
// an empty array.
Json value_of(const std::vector<Point>& points) {
  Json out = Json::array();
  for (const Point& p : points) out.push_back(to_json(p));
  return out;
}

struct FieldWriter {
  Json& out;
  void required(std::string_view key, const auto& member) { out[std::string(key)] = value_of(member); }
  // Written even when the value equals the default; to_json makes the one exception, for an
  // arrow's head.
  void defaulted(std::string_view key, const auto& member) { required(key, member); }
  template <class T>
  void optional(std::string_view key, const std::optional<T>& member) {
    // The key is kept with null when there is no value. Reading takes null as none, so the field
    // survives a round trip.
    out[std::string(key)] = member ? value_of(*member) : Json(nullptr);
  }
};

// Fields inside an annotation report an over-long array "in sequence", whatever asked for the annotation.
constexpr lv_base::json::ReadContext kNested{Excess::in_sequence};

// Reads into a local record and moves it into `out` only after every field was read, so a failure
// leaves `out` as it was.
template <std::size_t I>
Status read_kind(const RecordBody& body, Annotation& out) {
  // Value-initialised, because a missing `defaulted` field keeps what the record holds at this
  // point.
  std::variant_alternative_t<I, Annotation::Kind> record{};
  FieldCollector collector;
  describe(record, collector);
  const std::string name = fmt::format("struct variant Annotation::{}", kVariantNames[I]);
  if (auto s = body.read_fields(name, collector.fields, kNested); !s) return s;
  out.kind.emplace<I>(std::move(record));
  return {};
}

using KindReader = Status (*)(const RecordBody&, Annotation&);
constexpr auto kKindReaders = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<KindReader, sizeof...(I)>{&read_kind<I>...};
}
(std::make_index_sequence<std::variant_size_v<Annotation::Kind>>{});

}  // namespace

// Requires an `id` member in every alternative. The reference points into this annotation and dies
// when `kind` is given another record.
const std::string& Annotation::id() const {
  return std::visit([](const auto& k) -> const std::string& { return k.id; }, kind);
}

std::string_view Annotation::kind_name() const { return kKindNames[kind.index()]; }

// The caller's context is left unnamed on purpose: the fields are read with kNested. The index
// from the tag is used unchecked, which holds because it is a position in kKindNames and the
// reader table has the same size.
Status read_json(const Json& v, Annotation& out, const ReadContext&) {
  auto tagged = lv_base::json::read_tagged(v, "kind", "internally tagged enum Annotation", kKindNames);
  if (!tagged) return std::unexpected(tagged.error());
  return kKindReaders[tagged->variant](tagged->body, out);
}

Read<Annotation> read_annotation(const Json& v) {
  Annotation annotation;
  if (auto s = read_json(v, annotation); !s) return std::unexpected(s.error());
  return annotation;
}

// All or nothing: on an error the partly filled vector is dropped and only the error is returned.
Read<std::vector<Annotation>> read_annotations(const Json& v) {
  std::vector<Annotation> annotations;
  if (auto s = lv_base::json::read_json(v, annotations); !s) return std::unexpected(s.error());
  return annotations;
}

Json to_json(const Annotation& a) {
  Json out = Json::object();
  out["kind"] = a.kind_name();
  std::visit(
      [&](const auto& record) {
        FieldWriter writer{out};
        describe(record, writer);
        // An arrow has a head unless it says otherwise, so only the exception is written.
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, Annotation::Arrow>) {
          // `describe` has just written the key, so it is removed again. A read without "head"
          // keeps the record's default, which must stay true for such an arrow to come back
          // unchanged.
          if (record.head) out.erase("head");
        }
      },
      a.kind);
  return out;
}

std::string to_json_text(const std::vector<Annotation>& annotations) {
  Json out = Json::array();
  for (const Annotation& a : annotations) out.push_back(to_json(a));
  return lv_base::json::to_compact_text(out);
}

}  // namespace lv_annotate::model
