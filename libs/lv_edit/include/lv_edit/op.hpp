#pragma once
// The one request type of the pixel edits and its JSON form. The editor tags an operation with "op" and
// gives its fields by key, or sends an array of the tag and the fields in their declared order. The
// reader checks shape and type only: what a value means is the business of the operation that runs.

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "lv_base/json_read.hpp"

namespace lv_edit {

// The edit component's own geometry, distinct from the annotation model's records of the same keys.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A circle around one eye: its centre and radius.
struct RedEye {
  double x = 0;
  double y = 0;
  double radius = 0;
  friend bool operator==(const RedEye&, const RedEye&) = default;
};

enum class FlipAxis : std::uint8_t { horizontal, vertical };
enum class AngleFill : std::uint8_t { crop, expand };
enum class RemoveBackgroundMethod : std::uint8_t { automatic, vision, flat };

// The operations, each with its fields in declared order; EditOp names them as EditOp::Rotate and so on.
namespace op {

struct Rotate {
  std::uint8_t quarter_turns = 0;
  friend bool operator==(const Rotate&, const Rotate&) = default;
};
struct Flip {
  FlipAxis axis{};
  friend bool operator==(const Flip&, const Flip&) = default;
};
struct Crop {
  Rect rect;
  friend bool operator==(const Crop&, const Crop&) = default;
};
struct Extend {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
  friend bool operator==(const Extend&, const Extend&) = default;
};
struct Upscale {
  std::uint32_t factor = 0;
  friend bool operator==(const Upscale&, const Upscale&) = default;
};
struct Perspective {
  std::array<Point, 4> quad{};  // top-left, top-right, bottom-right, bottom-left
  friend bool operator==(const Perspective&, const Perspective&) = default;
};
struct RedEye {
  std::vector<lv_edit::RedEye> eyes;
  friend bool operator==(const RedEye&, const RedEye&) = default;
};
struct RemoveBackground {
  RemoveBackgroundMethod method{};
  friend bool operator==(const RemoveBackground&, const RemoveBackground&) = default;
};
struct RotateAngle {
  float degrees = 0;
  AngleFill fill{};
  friend bool operator==(const RotateAngle&, const RotateAngle&) = default;
};
struct Resize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Resize&, const Resize&) = default;
};
struct Adjust {
  float exposure = 0;
  float temperature = 0;
  float brightness = 0;
  float contrast = 0;
  float saturation = 0;
  friend bool operator==(const Adjust&, const Adjust&) = default;
};
struct Clear {
  friend bool operator==(const Clear&, const Clear&) = default;
};

}  // namespace op

struct EditOp {
  using Rotate = op::Rotate;
  using Flip = op::Flip;
  using Crop = op::Crop;
  using Extend = op::Extend;
  using Upscale = op::Upscale;
  using Perspective = op::Perspective;
  using RedEye = op::RedEye;
  using RemoveBackground = op::RemoveBackground;
  using RotateAngle = op::RotateAngle;
  using Resize = op::Resize;
  using Adjust = op::Adjust;
  using Clear = op::Clear;
  // The order is the tag list's order in messages and the dispatcher's.
  using Variant = std::variant<Rotate, Flip, Crop, Extend, Upscale, Perspective, RedEye, RemoveBackground,
                               RotateAngle, Resize, Adjust, Clear>;

  Variant value;

  // The tag: "rotate", "flip", ... "clear".
  std::string_view name() const;

  friend bool operator==(const EditOp&, const EditOp&) = default;
};

lv_base::json::Status read_json(const lv_base::json::Json& v, EditOp& out,
                                const lv_base::json::ReadContext& ctx);
lv_base::json::Status read_json(const lv_base::json::Json& v, Rect& out,
                                const lv_base::json::ReadContext& ctx);
lv_base::json::Status read_json(const lv_base::json::Json& v, Point& out,
                                const lv_base::json::ReadContext& ctx);
lv_base::json::Status read_json(const lv_base::json::Json& v, RedEye& out,
                                const lv_base::json::ReadContext& ctx);
lv_base::json::Status read_json(const lv_base::json::Json& v, FlipAxis& out,
                                const lv_base::json::ReadContext& ctx);
lv_base::json::Status read_json(const lv_base::json::Json& v, AngleFill& out,
                                const lv_base::json::ReadContext& ctx);
lv_base::json::Status read_json(const lv_base::json::Json& v, RemoveBackgroundMethod& out,
                                const lv_base::json::ReadContext& ctx);

// {"x":…,"y":…}; a coordinate that is not finite is written as null.
lv_base::json::Json to_json(const Point& point);
// "auto", "vision" or "flat".
std::string_view name_of(RemoveBackgroundMethod method);

}  // namespace lv_edit
