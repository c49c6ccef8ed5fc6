#include "shadow.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>

#include "canvas.hpp"
#include "planes.hpp"

namespace lv_annotate::raster {
namespace {

// round(v), halves away from zero, held to a byte: for the non-negative values darkening gives, the same
// as std::round without its call into the maths library for every channel.
std::uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (!(v < 255.0f)) return 255;
  const auto whole = static_cast<std::uint32_t>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// 0.35 / 255: the darkening per unit of a bitmap's shadow plane.
constexpr float kBitmapShadowPerUnit = 0.0013725490f;

// The alpha that `source` leaves in a transparent layer of the given size when moved by `offset` with
// bilinear sampling: only the source's alpha is needed, a quarter of its bytes.
std::vector<std::uint8_t> drawn_alpha(std::uint32_t width, std::uint32_t height, const Pixmap& source,
                                      Vec2 offset) {
  Planes layer = Planes::transparent(width, height, 1);
  draw_moved(layer, Planes::alpha_of(source), {&offset, 1});
  return std::move(layer.channels[0]);
}

}  // namespace

std::vector<std::uint8_t> alpha_plane(const Pixmap& layer) {
  std::vector<std::uint8_t> plane(std::size_t{layer.width} * layer.height);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = layer.data[i * 4 + 3];
  return plane;
}

std::array<std::uint8_t, 4> darkened(std::array<std::uint8_t, 4> pixel, std::uint8_t b, float strength) {
  const float coverage = strength * b;
  const float keep = 1 - coverage;
  for (int c = 0; c < 3; ++c) pixel[c] = to_byte(pixel[c] * keep);
  pixel[3] = to_byte(pixel[3] * keep + coverage * 255);
  return pixel;
}

DarkenTable::DarkenTable(float strength) {
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned v = 0; v < 256; ++v) {
      const auto value = static_cast<std::uint8_t>(v);
      const auto pixel = darkened({value, value, value, value}, static_cast<std::uint8_t>(b), strength);
      colour[b * 256 + v] = pixel[0];
      alpha[b * 256 + v] = pixel[3];
    }
  }
}

std::shared_ptr<const DarkenTable> darken_table(float strength) {
  // Shadows come in one strength per opacity, and a picture's annotations share a handful of
  // opacities; a few tables (128 KiB each) serve them all. Keyed by the strength's exact bits, a kept
  // table always matches.
  constexpr std::size_t kKept = 8;
  struct Kept {
    std::mutex guard;
    std::array<std::pair<std::uint32_t, std::shared_ptr<const DarkenTable>>, kKept> tables;
    std::size_t next = 0;
  };
  // Never destroyed: a render still running on another thread while the process exits must not find
  // the lock gone.
  static Kept& kept = *new Kept;
  const auto key = std::bit_cast<std::uint32_t>(strength);
  {
    const std::lock_guard lock(kept.guard);
    for (const auto& [bits, table] : kept.tables) {
      if (table && bits == key) return table;
    }
  }
  auto made = std::make_shared<const DarkenTable>(strength);
  const std::lock_guard lock(kept.guard);
  kept.tables[kept.next] = {key, made};
  kept.next = (kept.next + 1) % kKept;
  return made;
}

void darken(Pixmap& canvas, PixelBox box, std::span<const std::uint8_t> plane, const DarkenTable& table) {
  const std::uint32_t columns = box.x1 - box.x0;
  for (std::uint32_t row = 0; row < box.y1 - box.y0; ++row) {
    const std::uint8_t* values = plane.data() + std::size_t{row} * columns;
    std::uint8_t* p = canvas.pixel(box.x0, box.y0 + row);
    for (std::uint32_t column = 0; column < columns; ++column, p += 4) {
      const std::uint8_t b = values[column];
      if (b == 0) continue;
      const std::uint8_t* colour = table.colour.data() + b * 256;
      p[0] = colour[p[0]];
      p[1] = colour[p[1]];
      p[2] = colour[p[2]];
      p[3] = table.alpha[b * 256 + p[3]];
    }
  }
}

void Canvas::shadow_with(PixelBox box, const Pixmap& source, Vec2 offset, float distance) {
  if (box.area() > kMaxLayerPixels) {
    shadow_skipped = true;
    return;
  }
  const std::uint32_t width = box.x1 - box.x0, height = box.y1 - box.y0;
  std::vector<std::uint8_t> plane = drawn_alpha(width, height, source, offset);
  blur_alpha(plane, width, height, distance * 0.5);
  marks.darken(box, std::move(plane), kBitmapShadowPerUnit);
}

}  // namespace lv_annotate::raster
