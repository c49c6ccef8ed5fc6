#pragma once
// Parsing and drawing an SVG drawing with librsvg on a cairo canvas. This runs inside the render
// helper, whose resource limits bound what a hostile drawing can take; the checks here refuse the
// drawings known to be too costly before any canvas exists.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace lv_engine::svg {

// A drawn raster: straight-alpha RGBA rows without gaps, kept in the canvas it was drawn on.
class Drawing {
 public:
  explicit Drawing(cairo_surface_t* surface);
  Drawing(Drawing&&) noexcept;
  ~Drawing();
  std::uint32_t width() const;
  std::uint32_t height() const;
  std::span<const std::uint8_t> rgba() const;
  cairo_surface_t* surface() const { return surface_; }

 private:
  cairo_surface_t* surface_;
};

struct Refusal {
  bool too_large = false;  // the raster would pass the pixel limit: width and height say how large
  std::uint32_t width = 0, height = 0;
  std::string text{};  // otherwise the whole error text, "svg: ..."
};

// Refuses drawings with more elements than this once <use> references are expanded.
constexpr std::uint64_t kMaxExpandedElements = 300'000;

std::expected<Drawing, Refusal> draw(std::string_view text, std::uint64_t max_pixels);

}  // namespace lv_engine::svg
