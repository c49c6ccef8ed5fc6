/*
 * Builds a repeatable list of 200 annotations spread over a 3840 × 2160 area. The index picks the
 * kind in a cycle of twelve, and a small generator with a fixed seed supplies positions and sizes,
 * so each call returns the same list. The draws share one sequence: adding, removing or reordering
 * one changes the values that follow it. The pasted picture is encoded once, before the loop, and
 * its data URL is copied into each image annotation.
 */
#include "lv_bench/annotations.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "lv_base/base64.hpp"
#include "lv_engine/encode.hpp"

namespace lv_bench {

using lv_annotate::model::Annotation;
using lv_annotate::model::Color;

constexpr std::uint32_t kWidth = 3840, kHeight = 2160;
constexpr int kAnnotations = 200;

namespace {

// A small picture to paste: a 96 × 64 gradient as a PNG data URL.
std::string pasted_picture() {
  lv_engine::Raster r{96, 64, std::vector<std::uint8_t>(96 * 64 * 4, 255)};
  for (std::uint32_t i = 0; i < 96 * 64; ++i) {
    // Red follows the column, up to 95 * 2 = 190, and green the row, up to 63 * 3 = 189, so
    // neither wraps. Blue and alpha keep their 255.
    r.rgba[i * 4] = std::uint8_t(i % 96 * 2), r.rgba[i * 4 + 1] = std::uint8_t(i / 96 * 3);
  }
  const auto png = lv_engine::encode::encode(r, {lv_engine::encode::ExportKind::Png, 90});
  if (!png) throw std::runtime_error(png.error().text());
  return "data:image/png;base64," + lv_base::base64_encode(*png);
}

}  // namespace

std::vector<Annotation> mixed_annotations() {
  const std::string picture = pasted_picture();
  const char* const emoji[] = {"1f600", "1f44d", "1f525", "2764", "1f4a1"};
  std::uint32_t seed = 5;
  // Returns a value from low up to, but not including, high. The top 24 bits of the seed divided
  // by 2^24 give the fraction: the first draw turns 5 into 1022226848, about 0.238, so the first x
  // is about 818.7.
  const auto next = [&](double low, double high) {
    seed = seed * 1664525u + 1013904223u;
    return low + (high - low) * (seed >> 8) / double(1u << 24);
  };
  const Color red{230, 40, 40, 255}, translucent_blue{30, 90, 230, 160};
  std::vector<Annotation> list;
  for (int i = 0; i < kAnnotations; ++i) {
    const std::string id = "a" + std::to_string(i);
    // Leaves 400 to the right and 300 below, enough for an unrotated box of that size. Wider
    // shapes, such as a highlight of up to 600, may still cross the edge.
    const double x = next(0, kWidth - 400), y = next(0, kHeight - 300);
    // 200 is 16 full cycles and 8 more, so kinds 0 to 7 occur 17 times and 8 to 11 occur 16 times.
    switch (i % 12) {
      case 0: {
        Annotation::Arrow a;
        a.id = id, a.start = {x, y}, a.end = {x + next(-300, 300), y + next(100, 300)};
        a.stroke = {red, next(4, 16)};
        if (i % 24 == 0) a.via = {{x + 100, y + 40}};
        // Every third arrow has no head: 0, 36, 72 and so on.
        a.head = i % 36 != 0;
        list.push_back({a});
        break;
      }
      case 1: {
        Annotation::Rect a;
        a.id = id, a.bounds = {x, y, next(80, 400), next(60, 300)}, a.stroke = {{red, next(2, 12)}};
        a.fill = i % 3 == 0 ? std::optional(translucent_blue) : std::nullopt;
        a.corner_radius = next(0, 30);
        // The angle is drawn only when i is a multiple of 5, as at 25, so this condition also
        // decides which numbers later annotations get.
        a.rotation = i % 5 == 0 ? next(-30, 30) : 0;
        list.push_back({a});
        break;
      }
      case 2: {
        Annotation::Ellipse a;
        a.id = id, a.bounds = {x, y, next(80, 400), next(60, 300)}, a.stroke = {{red, next(2, 12)}};
        a.fill = i % 4 == 0 ? std::optional(Color{250, 220, 40, 200}) : std::nullopt;
        list.push_back({a});
        break;
      }
      case 3: {
        Annotation::Text a;
        a.id = id, a.position = {x, y}, a.color = red, a.size = next(18, 48);
        a.content = "Step " + std::to_string(i) + ": click here\nthen wait";
        if (i % 2 == 0) a.background = Color{255, 255, 255, 220};
        a.rotation = i % 5 == 0 ? next(-20, 20) : 0;
        list.push_back({a});
        break;
      }
      case 4: list.push_back({Annotation::Marker{id, {x, y}, std::uint32_t(i), red, next(14, 30)}}); break;
      case 5: {
        Annotation::Stamp a;
        a.id = id, a.position = {x, y}, a.color = red, a.radius = next(18, 36);
        // i / 12 is the number of the cycle, so the symbol advances once per cycle: stamp 5 takes
        // value 0, stamp 17 value 1, and stamp 125 starts again at 0.
        a.symbol = lv_annotate::model::StampSymbol(i / 12 % 10);
        if (i % 2 == 0) a.label = "Approved by review";
        list.push_back({a});
        break;
      }
      case 6: list.push_back({Annotation::Emoji{id, {x, y}, next(40, 120), emoji[i / 12 % 5]}}); break;
      case 7:
        list.push_back({Annotation::Highlight{id, {x, y, next(200, 600), next(24, 40)}, {255, 235, 0, 110}}});
        break;
      case 8:
      case 9: {
        // Both redactions of a cycle share method and shape. Methods repeat every three cycles and
        // shapes every two, so six cycles cover the six pairs.
        const auto method = lv_annotate::model::RedactionMethod(i / 12 % 3);
        const auto shape = i % 24 < 12 ? lv_annotate::model::RedactionShape::rect
                                       : lv_annotate::model::RedactionShape::ellipse;
        list.push_back({Annotation::Redaction{id, {x, y, next(120, 360), next(30, 120)}, method, shape}});
        break;
      }
      case 10: {
        Annotation::Image a;
        a.id = id, a.bounds = {x, y, next(96, 300), next(64, 200)}, a.src = picture;
        if (i % 3 == 0) a.rotation = next(-15, 15);
        list.push_back({a});
        break;
      }
      case 11: {
        Annotation::Pen a{id, {}, {Color{20, 160, 60, 255}, next(3, 12)}};
        // Sixty points, 5 apart, make a wave 295 wide that swings 40 either way.
        for (int k = 0; k < 60; ++k) a.points.push_back({x + k * 5, y + 40 * std::sin(k * 0.3)});
        a.highlighter = i % 24 == 11;
        // Replaces the stroke drawn above. That width was still taken from the sequence, so later
        // values don't depend on this branch.
        if (a.highlighter) a.stroke = {{255, 230, 0, 120}, 24};
        list.push_back({a});
        break;
      }
    }
  }
  return list;
}

}  // namespace lv_bench
