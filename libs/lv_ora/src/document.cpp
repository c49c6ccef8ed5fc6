/*
 * Maps blend modes to their composite-op names and back through one table, and derives a reader's
 * limits from a pixel limit.
 */
#include "lv_ora/document.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace lv_ora {
namespace {

constexpr std::array<std::pair<Blend, std::string_view>, 3> kOps{{
    {Blend::Normal, "svg:src-over"},
    {Blend::Multiply, "svg:multiply"},
    {Blend::Screen, "svg:screen"},
}};

}  // namespace

std::string_view op_name(Blend blend) {
  for (const auto& [b, name] : kOps) {
    if (b == blend) return name;
  }
  // A value outside the table is written as plain source-over.
  return kOps[0].second;
}

std::optional<Blend> blend_from_op(std::string_view op) {
  for (const auto& [b, name] : kOps) {
    if (name == op) return b;
  }
  return std::nullopt;
}

Limits Limits::for_pixel_limit(std::uint64_t max_pixels) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Eight bytes per pixel, tested before multiplying so it cannot wrap. A limit of 1,000,000
  // pixels gives 8,000,000 bytes, which the clamp below raises to 64 MiB.
  const std::uint64_t bytes = max_pixels > kMax / 8 ? kMax : max_pixels * 8;
  return Limits{
      .max_pixels = max_pixels, .max_layers = 256, .max_bytes = std::clamp(bytes, 64 * kMiB, 4096 * kMiB)};
}

}  // namespace lv_ora
