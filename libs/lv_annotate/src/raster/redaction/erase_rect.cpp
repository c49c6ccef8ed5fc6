/*
 * Fills a rectangle with colours taken from the one-pixel lines around it. erase_fill reads the
 * lines that exist, has coons_patch blend them twice, once smoothed and once raw, and mixes the
 * two blends by distance from the edge. The lines are copied and both patches finished before the
 * first pixel is written, so the row groups running at once share only vectors they read. Samples
 * stay premultiplied floats until write_px turns them into bytes.
 */
#include <algorithm>
#include <cmath>

#include "erase.hpp"
#include "redaction.hpp"

namespace lv_annotate::raster {
namespace {

// Null entries stand for missing borders and are left out of the mean. At least one entry must be
// present, or 0 / 0 would give NaN; coons_patch checks that before both of its calls.
Sample mean_of(std::initializer_list<const Sample*> samples) {
  Sample sum{};
  float n = 0;
  for (const Sample* s : samples) {
    if (!s) continue;
    for (int c = 0; c < 4; ++c) sum[c] += (*s)[c];
    n += 1;
  }
  for (float& v : sum) v /= n;
  return sum;
}

// Samples lie at pixel centres, so neither end colour is reached exactly: with n = 4, t is 0.125,
// 0.375, 0.625 and 0.875.
Side ramp(const Sample& from, const Sample& to, std::uint32_t n) {
  Side side(n);
  for (std::uint32_t k = 0; k < n; ++k) side[k] = mix(from, to, (k + 0.5f) / static_cast<float>(n));
  return side;
}

// A side that is present must hold at least one sample, which a box that is not empty ensures.
const Sample* first_of(const std::optional<Side>& side) { return side ? &side->front() : nullptr; }
const Sample* last_of(const std::optional<Side>& side) { return side ? &side->back() : nullptr; }

}  // namespace

Sample read_px(const Pixmap& picture, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = picture.pixel(x, y);
  return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
          static_cast<float>(p[3])};
}

Sample mix(const Sample& a, const Sample& b, float t) {
  Sample out;
  for (int c = 0; c < 4; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
  return out;
}

Side smooth_side(const Side& side) {
  const std::size_t n = side.size();
  const std::size_t r = std::max<std::size_t>(n / 12, 1);
  Side out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Compared before subtracting, because i - r would wrap around for the first entries. With 36
    // entries r is 3: entry 0 averages entries 0 to 3, entry 10 averages 7 to 13.
    const std::size_t from = i >= r ? i - r : 0;
    const std::size_t to = std::min(n - 1, i + r);
    Sample sum{};
    for (std::size_t k = from; k <= to; ++k) {
      for (int c = 0; c < 4; ++c) sum[c] += side[k][c];
    }
    for (int c = 0; c < 4; ++c) out[i][c] = sum[c] / static_cast<float>(to - from + 1);
  }
  return out;
}

std::vector<Sample> coons_patch(std::uint32_t w, std::uint32_t h, const std::optional<Side>& top,
                                const std::optional<Side>& bottom, const std::optional<Side>& left,
                                const std::optional<Side>& right) {
  const bool any = top || bottom || left || right;
  // Stands in for a corner that neither of its two borders reaches. With only the top present,
  // both bottom corners become the mean of the top's two ends.
  const Sample fallback = any ? mean_of({first_of(top), last_of(top), first_of(bottom), last_of(bottom),
                                         first_of(left), last_of(left), first_of(right), last_of(right)})
                              : kNeutralGrey;
  const auto corner = [&](const Sample* a, const Sample* b) { return a || b ? mean_of({a, b}) : fallback; };
  // The corner pairs depend on direction: horizontal sides run left to right and vertical ones top
  // to bottom, so the bottom left corner joins the first bottom sample and the last left one.
  const Sample tl = corner(first_of(top), first_of(left));
  const Sample tr = corner(last_of(top), first_of(right));
  const Sample bl = corner(first_of(bottom), last_of(left));
  const Sample br = corner(last_of(bottom), last_of(right));
  const Side t = top ? *top : ramp(tl, tr, w);
  const Side b = bottom ? *bottom : ramp(bl, br, w);
  const Side l = left ? *left : ramp(tl, bl, h);
  const Side r = right ? *right : ramp(tr, br, h);

  std::vector<Sample> patch(std::size_t{w} * h);
  in_row_groups(0, h, w, [&](std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t j = first; j < end; ++j) {
      const float v = (j + 0.5f) / static_cast<float>(h);
      for (std::uint32_t i = 0; i < w; ++i) {
        const float u = (i + 0.5f) / static_cast<float>(w);
        Sample& out = patch[std::size_t{j} * w + i];
        for (int c = 0; c < 4; ++c) {
          // Adding the vertical and the horizontal blend counts the corners twice, so their
          // bilinear blend is taken off once: four borders of one colour c give 2c - c = c. Uneven
          // borders can push the result below 0 or above 255, which write_px clamps.
          const float edges = (1 - v) * t[i][c] + v * b[i][c] + (1 - u) * l[j][c] + u * r[j][c];
          const float corners =
              (1 - u) * (1 - v) * tl[c] + u * (1 - v) * tr[c] + (1 - u) * v * bl[c] + u * v * br[c];
          out[c] = edges - corners;
        }
      }
    }
  });
  return patch;
}

void write_px(Pixmap& picture, std::uint32_t x, std::uint32_t y, const Sample& colour) {
  const auto to_byte = [](float v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
  };
  std::uint8_t* p = picture.pixel(x, y);
  // Alpha goes first because it caps the colours, and the cap compares rounded bytes: red 200.6
  // with alpha 200.4 rounds to 201 and 200, and is stored as 200.
  p[3] = to_byte(colour[3]);
  for (int c = 0; c < 3; ++c) p[c] = std::min(to_byte(colour[c]), p[3]);
}

void erase_fill(Pixmap& picture, PixelBox box) {
  const std::uint32_t w = box.x1 - box.x0;
  const std::uint32_t h = box.y1 - box.y0;
  const auto row = [&](std::uint32_t y) {
    Side side(w);
    for (std::uint32_t i = 0; i < w; ++i) side[i] = read_px(picture, box.x0 + i, y);
    return side;
  };
  const auto column = [&](std::uint32_t x) {
    Side side(h);
    for (std::uint32_t j = 0; j < h; ++j) side[j] = read_px(picture, x, box.y0 + j);
    return side;
  };
  // The one-pixel lines just outside the box, where the picture has them.
  std::optional<Side> top, bottom, left, right;
  // The end coordinates are exclusive, so row y1 already lies outside the box, while the line
  // above needs a step back from y0. A side on the picture's edge stays empty.
  if (box.y0 > 0) top = row(box.y0 - 1);
  if (box.y1 < picture.height) bottom = row(box.y1);
  if (box.x0 > 0) left = column(box.x0 - 1);
  if (box.x1 < picture.width) right = column(box.x1);
  const auto smoothed = [](const std::optional<Side>& side) {
    return side ? std::optional(smooth_side(*side)) : std::nullopt;
  };
  // Raw borders carry the colour of each single pixel inward as a streak; smoothing them first
  // spreads it out.
  const std::vector<Sample> smooth =
      coons_patch(w, h, smoothed(top), smoothed(bottom), smoothed(left), smoothed(right));
  const std::vector<Sample> detail = coons_patch(w, h, top, bottom, left, right);

  // The detail of the borders shows near the edges, the smooth blend inside.
  const float feather = std::max(0.15f * static_cast<float>(std::min(w, h)), 1.5f);
  in_row_groups(0, h, w, [&](std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t j = first; j < end; ++j) {
      for (std::uint32_t i = 0; i < w; ++i) {
        // Distance from the pixel's centre to the nearest edge of the box. A 100 × 40 box has a
        // feather of 6: the outermost pixels (d = 0.5) take about 0.92 of the detail, the sixth
        // ones in (d = 5.5) about 0.08, and deeper ones none.
        const float d = std::min({i + 0.5f, w - i - 0.5f, j + 0.5f, h - j - 0.5f});
        const float t = std::max(1 - d / feather, 0.0f);
        const std::size_t k = std::size_t{j} * w + i;
        write_px(picture, box.x0 + i, box.y0 + j, mix(smooth[k], detail[k], t));
      }
    }
  });
}

}  // namespace lv_annotate::raster
