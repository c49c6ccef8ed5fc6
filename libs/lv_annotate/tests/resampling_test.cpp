// The resampling span generators against AGG's own image filters, which stay the reference: for every
// target pixel of every span, the same four bytes.
#include "raster/resampling.hpp"

#include <agg_image_accessors.h>
#include <agg_pixfmt_rgba.h>
#include <agg_span_image_filter_rgba.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace lv_annotate::raster {
namespace {

using resampling::Interpolator;
using Colours = std::vector<agg::rgba8>;

enum class Fill { premultiplied, any_bytes, edges_of_alpha };

// Pixels that reach the filters' clamps: random premultiplied colours, bytes that break premultiplication
// (a colour above its alpha), or only fully transparent and fully opaque pixels side by side.
Pixmap source_of(std::uint32_t width, std::uint32_t height, Fill fill) {
  Pixmap map = Pixmap::transparent(width, height);
  std::mt19937 random(width * 131 + height);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t i = 0; i < map.data.size(); i += 4) {
    const auto alpha =
        static_cast<std::uint8_t>(fill == Fill::edges_of_alpha ? (byte(random) & 1) * 255 : byte(random));
    for (int c = 0; c < 3; ++c) {
      const auto colour = static_cast<std::uint8_t>(byte(random));
      map.data[i + c] = fill == Fill::any_bytes ? colour : premultiply(colour, alpha);
    }
    map.data[i + 3] = alpha;
  }
  return map;
}

struct Case {
  const char* name;
  std::uint32_t width, height;
  Fill fill;
  Transform placement;  // source pixels to target pixels
};

const Case kCases[] = {
    {"fractional move", 17, 11, Fill::premultiplied, Transform::translate(0.3f, -0.7f)},
    {"move by halves", 9, 9, Fill::any_bytes, Transform::translate(-2.5f, 3.5f)},
    {"enlarged", 12, 8, Fill::premultiplied, Transform::scale(3.125f, 3.125f).then_translate(10.4f, 5.6f)},
    {"enlarged unevenly", 7, 5, Fill::edges_of_alpha,
     Transform::scale(5.7f, 2.3f).then_translate(-3.2f, 1.9f)},
    {"shrunk", 40, 30, Fill::any_bytes, Transform::scale(0.37f, 0.52f).then_translate(1.1f, 0.6f)},
    {"mirrored", 10, 6, Fill::premultiplied, Transform::scale(-1.5f, 2).then_translate(20, 0.25f)},
    {"turned", 16, 12, Fill::premultiplied,
     Transform::scale(2.5f, 2.5f).then(Transform::rotate_about(15, 20, 15)).then_translate(4, 3)},
    {"turned a quarter", 9, 14, Fill::any_bytes, Transform::rotate_about(90, 7, 7).then_translate(0.5f, 0)},
    {"single pixel", 1, 1, Fill::premultiplied, Transform::scale(6.3f, 4.1f).then_translate(0.7f, 0.2f)},
    {"one row", 5, 1, Fill::edges_of_alpha, Transform::scale(3, 7).then_translate(0.1f, 0.9f)},
    {"far off", 6, 6, Fill::premultiplied, Transform::translate(-40000.3f, 25000.6f)},
    {"enlarged a millionfold", 3, 2, Fill::any_bytes,
     Transform::scale(1e6f, 1e6f).then_translate(-2e6f, -0.5e6f)},
    {"shrunk ten thousandfold", 50, 40, Fill::premultiplied,
     Transform::scale(1e-4f, 2e-4f).then_translate(3.3f, 2.2f)},
};

// Every span the draw could ask for around the footprint: whole rows from before its left edge to
// past its right, and short spans starting inside it (the interpolator steps differ with the length).
template <class Generator>
std::vector<Colours> spans_of(Generator& generator) {
  std::vector<Colours> spans;
  for (int y = -4; y < 48; ++y) {
    for (const auto& [x, len] : {std::pair{-6, 60}, std::pair{3, 5}, std::pair{11, 1}}) {
      Colours span(static_cast<std::size_t>(len));
      generator.generate(span.data(), x, y, static_cast<unsigned>(len));
      spans.push_back(std::move(span));
    }
  }
  return spans;
}

agg::trans_affine to_source(const Transform& placement) {
  agg::trans_affine t(placement.sx, placement.ky, placement.kx, placement.sy, placement.tx, placement.ty);
  t.invert();
  return t;
}

// AGG's filters read the source through its edge-cloning accessor.
struct AggSource {
  explicit AggSource(Pixmap& map)
      : buffer(map.data.data(), map.width, map.height, static_cast<int>(map.width * 4)),
        format(buffer),
        accessor(format) {}
  agg::rendering_buffer buffer;
  agg::pixfmt_rgba32_pre format;
  agg::image_accessor_clone<agg::pixfmt_rgba32_pre> accessor;
};

bool same(const std::vector<Colours>& a, const std::vector<Colours>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size() ||
        std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(agg::rgba8)) != 0)
      return false;
  }
  return true;
}

// Far off and shrunk placements must still read real pixels: a comparison of two empty results proves
// nothing, so every case must see at least one pixel that is not transparent black.
bool any_colour(const std::vector<Colours>& spans) {
  for (const Colours& span : spans) {
    for (const agg::rgba8& c : span) {
      if (c.r || c.g || c.b || c.a) return true;
    }
  }
  return false;
}

// Runs AGG's filter made by `reference` and ours made by `ours` (each given the source and its own
// interpolator) over every case.
template <class MakeReference, class MakeOurs>
void expect_aggs_bytes(MakeReference&& reference, MakeOurs&& ours) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pixmap source = source_of(c.width, c.height, c.fill);
    AggSource agg_source(source);
    agg::trans_affine inverse = to_source(c.placement);
    Interpolator agg_interpolator(inverse), our_interpolator(inverse);
    auto reference_spans = reference(agg_source.accessor, agg_interpolator);
    auto our_spans = ours(source, our_interpolator);
    const auto expected = spans_of(reference_spans);
    EXPECT_TRUE(any_colour(expected));
    EXPECT_TRUE(same(spans_of(our_spans), expected));
  }
}

using Accessor = agg::image_accessor_clone<agg::pixfmt_rgba32_pre>;

TEST(Resampling, BilinearGivesAggsBytes) {
  expect_aggs_bytes(
      [](Accessor& source, Interpolator& to_source) {
        return agg::span_image_filter_rgba_bilinear<Accessor, Interpolator>(source, to_source);
      },
      [](const Pixmap& source, Interpolator& to_source) {
        return resampling::BilinearSpans(source, to_source);
      });
}

TEST(Resampling, BicubicGivesAggsBytes) {
  static agg::image_filter_lut weights(agg::image_filter_bicubic(), true);
  expect_aggs_bytes(
      [](Accessor& source, Interpolator& to_source) {
        return agg::span_image_filter_rgba<Accessor, Interpolator>(source, to_source, weights);
      },
      [](const Pixmap& source, Interpolator& to_source) {
        return resampling::BicubicSpans(source, to_source);
      });
}

}  // namespace
}  // namespace lv_annotate::raster
