#pragma once
// Small builders for the renderer's tests: pictures of one colour and annotations of a few kinds.

#include <cstdint>
#include <string>
#include <vector>

#include "lv_annotate/annotation.hpp"
#include "lv_annotate/font_set.hpp"

namespace lv_annotate::raster::testing {

using model::Annotation;
using model::Color;
using model::Rect;

struct Rgba {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline constexpr Rgba kWhite{255, 255, 255, 255};
inline constexpr Color kOpaqueRed{255, 0, 0, 255};
// Text drawn with these finds no face: the drawings that need none.
inline const text::FontSet kNoFonts;

// A straight-alpha picture of one colour.
inline std::vector<std::uint8_t> picture(std::uint32_t width, std::uint32_t height, Rgba colour) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = colour.r, rgba[i + 1] = colour.g, rgba[i + 2] = colour.b, rgba[i + 3] = colour.a;
  }
  return rgba;
}

inline Rgba at(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

inline Annotation redaction(std::string id, Rect bounds,
                            model::RedactionMethod method = model::RedactionMethod::solid,
                            model::RedactionShape shape = model::RedactionShape::rect) {
  return Annotation{Annotation::Redaction{std::move(id), bounds, method, shape}};
}

inline Annotation filled_rect(std::string id, Rect bounds, Color fill) {
  Annotation::Rect rect;
  rect.id = std::move(id);
  rect.bounds = bounds;
  rect.fill = fill;
  return Annotation{rect};
}

inline Annotation highlight(std::string id, Rect bounds, Color colour) {
  return Annotation{Annotation::Highlight{std::move(id), bounds, colour, 0}};
}

}  // namespace lv_annotate::raster::testing
