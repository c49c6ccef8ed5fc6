#pragma once
// The one drag picture of dragged-out documents that have no picture of their own to show: a white
// arrow on a rounded pink square, 128 x 128 RGBA, the same bytes every time.

#include <cstdint>
#include <span>

namespace lv_app_lib::documents {

inline constexpr std::uint32_t fixed_drag_icon_side = 128;

// The PNG file's bytes.
std::span<const std::uint8_t> fixed_drag_icon_png();

}  // namespace lv_app_lib::documents
