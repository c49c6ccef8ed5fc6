// Pictures pasted into a document: a PNG data URL, reduced by halvings and drawn into its box, with
// neither ring nor shadow.
#include <algorithm>
#include <cmath>

#include "../png_pixmap.hpp"
#include "../reduce.hpp"
#include "kinds.hpp"
#include "lv_base/ascii.hpp"
#include "lv_base/base64.hpp"
#include "number_rules.hpp"
#include "picture_limit.hpp"

namespace lv_annotate::raster {
namespace {

constexpr std::string_view kPngDataPrefix = "data:image/png;base64,";
constexpr std::size_t kMaxSourceBytes = 268'435'456;
constexpr float kUnscaled = 0.0001f;

using lv_base::ascii::starts_with_ignoring_case;
using lv_base::ascii::trim_space;

// The picture of a PNG data URL, premultiplied; none for any other text, damaged data or a picture of
// more than `max_pixels`.
std::optional<Pixmap> picture_of(std::string_view src, std::uint64_t max_pixels) {
  if (src.size() < kPngDataPrefix.size() || src.size() > kMaxSourceBytes ||
      !starts_with_ignoring_case(src, kPngDataPrefix)) {
    return std::nullopt;
  }
  const auto bytes = lv_base::base64_decode(trim_space(src.substr(kPngDataPrefix.size())));
  if (!bytes) return std::nullopt;
  // Checked from the header, before the pixels of a huge picture are allocated.
  auto picture = decode_png(*bytes, [max_pixels](std::uint32_t width, std::uint32_t height) {
    return std::uint64_t{width} * height <= max_pixels;
  });
  if (!picture) return std::nullopt;
  return std::move(*picture);
}

bool whole(float v) { return std::floor(v) == v; }

}  // namespace

DrawOutcome draw_image(DrawContext& ctx, const Annotation::Image& image) {
  const auto box = box_from(image.bounds);
  if (!box) return Skipped{"invalid bounds"};
  const float width = coordinate(image.bounds.width);
  const float height = coordinate(image.bounds.height);
  if (width == 0 || height == 0) return Nothing{};
  if (!set_rotation(ctx.canvas, image.rotation.value_or(0), (box->left + box->right) / 2,
                    (box->top + box->bottom) / 2)) {
    return Skipped{"invalid rotation"};
  }
  auto decoded = picture_of(image.src, picture_pixels_allowed(ctx.canvas, *box));
  if (!decoded) return Skipped{"invalid image data"};
  Pixmap picture = reduce_to_fit(std::move(*decoded), width, height);

  const float sx = width / static_cast<float>(picture.width);
  const float sy = height / static_cast<float>(picture.height);
  const double given = image.opacity && std::isfinite(*image.opacity)
                           ? std::clamp(*image.opacity, -kCoordinateLimit, kCoordinateLimit)
                           : 1.0;
  const auto opacity = static_cast<float>(std::clamp(given, 0.0, 1.0));
  // Drawn pixel for pixel when it lands unscaled and unturned on whole pixels; resampled otherwise.
  const bool unscaled = std::abs(sx - 1) < kUnscaled && std::abs(sy - 1) < kUnscaled &&
                        ctx.canvas.transform.is_identity() && whole(box->left) && whole(box->top);
  const Transform placement =
      Transform::scale(sx, sy).then_translate(box->left, box->top).then(ctx.canvas.transform);
  ctx.canvas.marks.draw(std::move(picture), placement, opacity, unscaled ? Sampling::nearest : Sampling::bicubic);
  return Drawn{};
}

}  // namespace lv_annotate::raster
