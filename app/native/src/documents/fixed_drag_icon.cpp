#include "documents/fixed_drag_icon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "lv_engine/encode.hpp"
#include "lv_engine/raster.hpp"

namespace lv_app_lib::documents {
namespace {

constexpr double corner_radius = 24;

// Outside the square's rounded corners.
bool outside_corner(double x, double y, double side) {
  const double cx = std::clamp(x, corner_radius, side - corner_radius);
  const double cy = std::clamp(y, corner_radius, side - corner_radius);
  return std::hypot(x - cx, y - cy) > corner_radius;
}

// A downward arrow: a shaft, then a head that narrows to its point.
bool on_arrow(double x, double y, double side) {
  const double middle = side / 2;
  if (y >= 28 && y < 72) return std::abs(x - middle) <= 10;
  if (y >= 72 && y < 104) return std::abs(x - middle) <= (104 - y) * 0.9;
  return false;
}

std::vector<std::uint8_t> draw_and_encode() {
  const std::uint32_t side = fixed_drag_icon_side;
  lv_engine::Raster icon{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4)};
  for (std::uint32_t row = 0; row < side; ++row) {
    for (std::uint32_t column = 0; column < side; ++column) {
      const double x = column + 0.5, y = row + 0.5;
      std::uint8_t* pixel = &icon.rgba[(std::size_t{row} * side + column) * 4];
      if (outside_corner(x, y, side)) continue;  // stays transparent
      const bool white = on_arrow(x, y, side);
      pixel[0] = white ? 255 : 236;
      pixel[1] = white ? 255 : 72;
      pixel[2] = white ? 255 : 153;
      pixel[3] = 255;
    }
  }
  auto png = lv_engine::encode::encode(icon, {.kind = lv_engine::encode::ExportKind::Png});
  // The picture is fixed: an encoder that cannot write it is broken, not the input.
  if (!png) std::abort();
  return std::move(*png);
}

}  // namespace

std::span<const std::uint8_t> fixed_drag_icon_png() {
  static const std::vector<std::uint8_t> bytes = draw_and_encode();
  return bytes;
}

}  // namespace lv_app_lib::documents
