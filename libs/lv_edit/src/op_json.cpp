/*
 * Reads edit operations and their parts from JSON, and writes points and names back. An operation
 * is read in two steps: its "op" tag selects an entry in a table of readers, one per variant
 * alternative, and that reader fills a fresh operation from the remaining fields. Positions tie
 * everything together: tags, variant names and the alternatives of EditOp::Variant must share one
 * order, and the enum name lists must follow their enumerators' values.
 */
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "lv_edit/op.hpp"

namespace lv_edit {
namespace {

using lv_base::json::Excess;
using lv_base::json::Field;
using lv_base::json::Json;
using lv_base::json::ReadContext;
using lv_base::json::RecordBody;
using lv_base::json::required;
using lv_base::json::Status;

constexpr std::string_view kTags[] = {"rotate",      "flip",        "crop",   "extend",
                                      "upscale",     "perspective", "redEye", "removeBackground",
                                      "rotateAngle", "resize",      "adjust", "clear"};
constexpr std::string_view kVariantNames[] = {"Rotate",      "Flip",        "Crop",   "Extend",
                                              "Upscale",     "Perspective", "RedEye", "RemoveBackground",
                                              "RotateAngle", "Resize",      "Adjust", "Clear"};
// These catch a missing or extra name but not a swapped one: two names in the wrong order still
// compile and would read one operation as another.
static_assert(std::size(kTags) == std::variant_size_v<EditOp::Variant>);
static_assert(std::size(kVariantNames) == std::variant_size_v<EditOp::Variant>);

// An enum value is the position of its name here, in both directions: read_enum casts the position
// to the enum, and name_of indexes by the value. Reordering a list without its enum changes what
// stored JSON means.
constexpr std::string_view kFlipAxes[] = {"horizontal", "vertical"};
constexpr std::string_view kAngleFills[] = {"crop", "expand"};
constexpr std::string_view kRemovalMethods[] = {"auto", "vision", "flat"};

// Fields inside an operation report an over-long array "in sequence", whatever asked for the operation.
constexpr ReadContext kNested{Excess::in_sequence};

// The fields of each operation in their declared order: the array form's order and the order in which
// missing keys are reported.
auto fields_of(EditOp::Rotate& op) { return std::array{required("quarterTurns", op.quarter_turns)}; }
auto fields_of(EditOp::Flip& op) { return std::array{required("axis", op.axis)}; }
auto fields_of(EditOp::Crop& op) { return std::array{required("rect", op.rect)}; }
auto fields_of(EditOp::Extend& op) {
  // The array form is read in this order, so [1, 2, 3, 4] means left 1, top 2, right 3, bottom 4.
  // Swapping entries would silently change the meaning of such input.
  return std::array{required("left", op.left), required("top", op.top), required("right", op.right),
                    required("bottom", op.bottom)};
}
auto fields_of(EditOp::Upscale& op) { return std::array{required("factor", op.factor)}; }
auto fields_of(EditOp::Perspective& op) { return std::array{required("quad", op.quad)}; }
auto fields_of(EditOp::RedEye& op) { return std::array{required("eyes", op.eyes)}; }
auto fields_of(EditOp::RemoveBackground& op) { return std::array{required("method", op.method)}; }
auto fields_of(EditOp::RotateAngle& op) {
  return std::array{required("degrees", op.degrees), required("fill", op.fill)};
}
auto fields_of(EditOp::Resize& op) {
  return std::array{required("width", op.width), required("height", op.height)};
}
auto fields_of(EditOp::Adjust& op) {
  return std::array{required("exposure", op.exposure), required("temperature", op.temperature),
                    required("brightness", op.brightness), required("contrast", op.contrast),
                    required("saturation", op.saturation)};
}
// Clear has no fields, but still needs an overload because read_variant calls fields_of for every
// alternative.
auto fields_of(EditOp::Clear&) { return std::array<Field, 0>{}; }

template <std::size_t I>
Status read_variant(const RecordBody& body, EditOp& out) {
  // The fields are read into a local operation, so when one fails `out` keeps the value it had.
  std::variant_alternative_t<I, EditOp::Variant> op{};
  const auto fields = fields_of(op);
  const std::string name = fmt::format("struct variant EditOp::{}", kVariantNames[I]);
  if (auto s = body.read_fields(name, fields, kNested); !s) return s;
  out.value.emplace<I>(std::move(op));
  return {};
}

using VariantReader = Status (*)(const RecordBody&, EditOp&);
// Turns a tag position known only at run time into the compile-time index read_variant needs.
// Position 9, "resize", calls read_variant<9>, which names "struct variant EditOp::Resize" in its
// errors. The table grows with the variant by itself.
constexpr auto kVariantReaders = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<VariantReader, sizeof...(I)>{&read_variant<I>...};
}
(std::make_index_sequence<std::variant_size_v<EditOp::Variant>>{});

// The array is taken by reference so that its length N is deduced and travels with the names.
// `out` is written only once a name has matched.
template <class Enum, std::size_t N>
Status read_enum(const Json& v, Enum& out, const std::string_view (&names)[N]) {
  auto index = lv_base::json::read_variant_name(v, names);
  if (!index) return std::unexpected(index.error());
  out = static_cast<Enum>(*index);
  return {};
}

// JSON has no way to write NaN or infinity, so such a coordinate becomes null.
Json coordinate(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

}  // namespace

std::string_view EditOp::name() const { return kTags[value.index()]; }

// The caller's context is ignored on purpose of the rule at kNested: the fields of an operation
// are read with that one instead.
Status read_json(const Json& v, EditOp& out, const ReadContext&) {
  auto tagged = lv_base::json::read_tagged(v, "op", "internally tagged enum EditOp", kTags);
  if (!tagged) return std::unexpected(tagged.error());
  return kVariantReaders[tagged->variant](tagged->body, out);
}

// Unlike an operation, a plain record passes the caller's context on, so whoever reads it decides
// how an over-long array is reported.
Status read_json(const Json& v, Rect& out, const ReadContext& ctx) {
  const Field fields[] = {required("x", out.x), required("y", out.y), required("width", out.width),
                          required("height", out.height)};
  return lv_base::json::read_record(v, "struct Rect", fields, ctx);
}

Status read_json(const Json& v, Point& out, const ReadContext& ctx) {
  const Field fields[] = {required("x", out.x), required("y", out.y)};
  return lv_base::json::read_record(v, "struct Point", fields, ctx);
}

Status read_json(const Json& v, RedEye& out, const ReadContext& ctx) {
  const Field fields[] = {required("x", out.x), required("y", out.y), required("radius", out.radius)};
  return lv_base::json::read_record(v, "struct RedEye", fields, ctx);
}

Status read_json(const Json& v, FlipAxis& out, const ReadContext&) { return read_enum(v, out, kFlipAxes); }
Status read_json(const Json& v, AngleFill& out, const ReadContext&) { return read_enum(v, out, kAngleFills); }
Status read_json(const Json& v, RemoveBackgroundMethod& out, const ReadContext&) {
  return read_enum(v, out, kRemovalMethods);
}

Json to_json(const Point& point) {
  Json out = Json::object();
  out["x"] = coordinate(point.x);
  out["y"] = coordinate(point.y);
  return out;
}

// The value must be one of the declared enumerators, since the index is not checked.
std::string_view name_of(RemoveBackgroundMethod method) {
  return kRemovalMethods[static_cast<std::size_t>(method)];
}

}  // namespace lv_edit
