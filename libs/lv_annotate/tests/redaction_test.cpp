/*
 * Checks solid, pixelated and erased redactions on small premultiplied RGBA pictures. Most tests
 * build an annotation, take its redaction with as_redaction and let apply_redaction change the
 * picture while it fills a report and a list of boxes, which verify_solid reads afterwards.
 * Rectangular erasures are compared with erased_by_the_book, a slower model in double precision
 * that works on an untouched copy. The last tests split the work into place_redaction and
 * carry_out, to check the pixels a redaction depends on and the order in which overlapping ones
 * must run.
 */
#include "raster/redaction/redaction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "raster/redaction/erase.hpp"
#include "render_fixtures.hpp"

namespace lv_annotate::raster {
namespace {

using model::RedactionMethod;
using model::RedactionShape;
using testing::redaction;

// The colour is copied as it stands, so it must already be premultiplied: no channel above alpha.
Pixmap uniform(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> colour) {
  Pixmap map = Pixmap::transparent(width, height);
  for (std::size_t i = 0; i < map.data.size(); i += 4) std::copy(colour.begin(), colour.end(), &map.data[i]);
  return map;
}

// Copies the four bytes into an array, so that gtest can compare a whole pixel and print it.
std::array<std::uint8_t, 4> px(const Pixmap& map, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = map.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Returns a reference into the annotation, which must outlive its use; a temporary passed within
// one call expression lives long enough. Another kind of annotation makes std::get throw.
const model::Annotation::Redaction& as_redaction(const model::Annotation& a) {
  return std::get<model::Annotation::Redaction>(a.kind);
}

constexpr std::array<std::uint8_t, 4> kBlack{0, 0, 0, 255};
constexpr std::array<std::uint8_t, 4> kGrey{128, 128, 128, 255};

TEST(SolidRedaction, IsVerifiedAndATamperedBoxIsReportedOnce) {
  Pixmap map = uniform(10, 10, {200, 100, 50, 255});
  RenderReport report;
  // Both calls below share this list and the report, so one verification covers both boxes.
  std::vector<PixelBox> boxes;
  const auto first = redaction("a", {0, 0, 4, 4});
  const auto second = redaction("b", {5, 5, 4, 4});
  EXPECT_EQ(apply_redaction(map, as_redaction(first), report, boxes), DrawOutcome{Drawn{}});
  EXPECT_EQ(apply_redaction(map, as_redaction(second), report, boxes), DrawOutcome{Drawn{}});
  verify_solid(map, boxes, report);
  EXPECT_TRUE(report.redactions_verified);
  EXPECT_TRUE(report.warnings.empty());

  // Something drawn over the boxes afterwards: two pixels in the first, one nearly black in the second.
  map.pixel(1, 1)[0] = 1;
  // Alpha counts as well as colour. The box {0, 0, 4, 4} covers columns and rows 0 to 3, so this
  // is its last pixel.
  map.pixel(3, 3)[3] = 254;
  map.pixel(8, 8)[2] = 1;
  verify_solid(map, boxes, report);
  EXPECT_FALSE(report.redactions_verified);
  // One warning for each damaged box, not for each damaged pixel: three pixels changed, two
  // warnings.
  EXPECT_EQ(report.warnings, (std::vector<std::string>{"solid redaction verification failed",
                                                       "solid redaction verification failed"}));
}

TEST(Pixelate, BlockSizesFollowTheRegionNotTheClippedBox) {
  struct Case {
    double width, height;
    PixelBox box;
    std::uint32_t block;
  };
  // The expected blocks fit a sixth of the region's shorter side, at least 4 and at most the
  // longer side of the box: 30 / 6 = 5; 12 / 6 = 2, raised to 4; for 3x2 the 4 is cut to 3; and
  // 600 / 6 = 100, cut to 40 when only 40x10 is visible.
  const Case cases[] = {
      {100, 30, {0, 0, 100, 30}, 5},
      {12, 12, {0, 0, 12, 12}, 4},
      {3, 2, {0, 0, 3, 2}, 3},
      {600, 600, {0, 0, 600, 600}, 100},
      // Mostly outside the picture: the block still follows the region's size, up to the box's side.
      {600, 600, {0, 0, 40, 10}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(pixelate_block_size(c.width, c.height, c.box), c.block);
  }
}

TEST(Pixelate, BlocksTakeTheirRoundedAverage) {
  // Columns 0..5 of values 0, 10, ..., 50: blocks of 4 then a cut block of 2.
  Pixmap map = Pixmap::transparent(6, 4);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 6; ++x) {
      const auto v = static_cast<std::uint8_t>(10 * x);
      std::copy_n(std::array<std::uint8_t, 4>{v, v, v, 255}.begin(), 4, map.pixel(x, y));
    }
  }
  // The two numbers after the box are the region's own size, here equal to the box. Without an
  // ellipse the whole box is written.
  pixelate(map, {0, 0, 6, 4}, 6, 4, std::nullopt);
  // (0 + 10 + 20 + 30) / 4 = 15.
  EXPECT_EQ(px(map, 0, 0), (std::array<std::uint8_t, 4>{15, 15, 15, 255}));
  EXPECT_EQ(px(map, 3, 3), (std::array<std::uint8_t, 4>{15, 15, 15, 255}));
  // (40 + 50) / 2 = 45.
  EXPECT_EQ(px(map, 5, 2), (std::array<std::uint8_t, 4>{45, 45, 45, 255}));
}

TEST(Pixelate, AnEllipseKeepsTheCornersButCountsThemInTheAverage) {
  Pixmap map = uniform(8, 8, {0, 0, 0, 255});
  std::copy_n(std::array<std::uint8_t, 4>{255, 255, 255, 255}.begin(), 4, map.pixel(0, 0));
  // The ellipse has its centre at (4, 4) and radii of 4. The centre of pixel (0, 0) is 3.5 away on
  // both axes, and 2 * (3.5 / 4)^2 = 1.53 is above 1, so that pixel lies outside and keeps its
  // white.
  pixelate(map, {0, 0, 8, 8}, 8, 8, InscribedEllipse{4, 4, 4, 4});
  EXPECT_EQ(px(map, 0, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  // (255 + 8) / 16 = 16 in the first block, inside the ellipse.
  EXPECT_EQ(px(map, 3, 3), (std::array<std::uint8_t, 4>{16, 16, 16, 255}));
}

TEST(Erase, WithNothingAroundItThePictureBecomesNeutralGrey) {
  // The region reaches beyond the picture on every side, so no border pixel exists, and for the
  // ellipse no point of its outer ring either.
  for (const RedactionShape shape : {RedactionShape::rect, RedactionShape::ellipse}) {
    SCOPED_TRACE(model::name_of(shape));
    Pixmap map = uniform(12, 9, {10, 200, 30, 255});
    RenderReport report;
    std::vector<PixelBox> boxes;
    // The region spans -6 to 18 across and -6 to 15 down. Even its ellipse, with radii 12 and 10.5
    // around (6, 4.5), holds the whole 12x9 picture, so both shapes must turn every pixel grey.
    const auto erase = redaction("e", {-6, -6, 24, 21}, RedactionMethod::erase, shape);
    EXPECT_EQ(apply_redaction(map, as_redaction(erase), report, boxes), DrawOutcome{Drawn{}});
    for (std::uint32_t y = 0; y < 9; ++y) {
      for (std::uint32_t x = 0; x < 12; ++x) EXPECT_EQ(px(map, x, y), kGrey) << x << "," << y;
    }
  }
}

TEST(Erase, AnEvenSurroundingIsContinuedExactly) {
  for (const RedactionShape shape : {RedactionShape::rect, RedactionShape::ellipse}) {
    SCOPED_TRACE(model::name_of(shape));
    Pixmap map = uniform(30, 30, {60, 30, 90, 120});
    // White differs from the surroundings in every channel, alpha included, so any of it leaking
    // into the fill would show.
    for (std::uint32_t y = 10; y < 20; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) std::fill_n(map.pixel(x, y), 4, 255);  // something to hide
    }
    RenderReport report;
    std::vector<PixelBox> boxes;
    // The region starts at column 0, so there is no left border and the fill has to come from the
    // other sides.
    apply_redaction(map, as_redaction(redaction("e", {0, 8, 10, 14}, RedactionMethod::erase, shape)), report,
                    boxes);
    // Column 4 is inside both shapes on these rows. For the ellipse around (5, 15) with radii 5
    // and 7, row 10 gives (0.5 / 5)^2 + (4.5 / 7)^2 = 0.42, below 1.
    for (std::uint32_t y = 10; y < 20; ++y) {
      EXPECT_EQ(px(map, 4, y), (std::array<std::uint8_t, 4>{60, 30, 90, 120})) << "row " << y;
    }
  }
}

TEST(Erase, WritesValidPremultipliedPixels) {
  Pixmap map = Pixmap::transparent(1, 1);
  // Each channel shows one rule: 200.4 is cut down to the alpha of 100, -3 is raised to 0, and
  // 60.5 rounds up to 61.
  write_px(map, 0, 0, {200.4f, -3.0f, 60.5f, 100.0f});
  EXPECT_EQ(px(map, 0, 0), (std::array<std::uint8_t, 4>{100, 0, 61, 100}));
}

TEST(Erase, EllipseRingSampleCountsAreBounded) {
  // The three inputs give the lower bound of 16, a count between the bounds, and the upper bound
  // of 4096.
  EXPECT_EQ(erase_ring_samples({0, 0, 1, 1}), 16u);
  EXPECT_EQ(erase_ring_samples({0, 0, 10, 3}), 63u);
  EXPECT_EQ(erase_ring_samples({0, 0, 1000, 1000}), 4096u);
}

TEST(Erase, AMissingBorderIsRampedBetweenItsCorners) {
  // With a width of 1, each side is a single sample that stands for both of its ends.
  const Sample red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // Only the top (red) and the bottom (blue) are present: each column fades from red to blue.
  const auto patch = coons_patch(1, 4, Side{red}, Side{blue}, std::nullopt, std::nullopt);
  ASSERT_EQ(patch.size(), 4u);
  // Values are taken at pixel centres, so the ends are not reached: row 0 is at 0.5 / 4 = 0.125,
  // giving red 223.125 and blue 31.875.
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(patch[j][0], 255 * (1 - (j + 0.5) / 4), 1e-3) << j;
    EXPECT_NEAR(patch[j][2], 255 * (j + 0.5) / 4, 1e-3) << j;
  }
}

// Surroundings that are not one colour: a gradient running both ways, and a grainy translucent texture.
Pixmap gradient(std::uint32_t width, std::uint32_t height) {
  Pixmap map = Pixmap::transparent(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = map.pixel(x, y);
      // The factors suit the 40x30 pictures of these tests: red reaches 195, green 203, and blue
      // falls to 45, so nothing wraps around in a byte. A much larger picture would break the even
      // slopes.
      p[0] = static_cast<std::uint8_t>(5 * x), p[1] = static_cast<std::uint8_t>(7 * y);
      p[2] = static_cast<std::uint8_t>(220 - 3 * x - 2 * y), p[3] = 255;
    }
  }
  return map;
}

Pixmap texture(std::uint32_t width, std::uint32_t height) {
  Pixmap map = Pixmap::transparent(width, height);
  // A fixed start and unsigned arithmetic that wraps at 32 bits give the same grain on every run,
  // which the tolerances of the tests rely on.
  std::uint32_t seed = 3;
  for (std::size_t i = 0; i < map.data.size(); i += 4) {
    seed = seed * 1664525u + 1013904223u;
    // The top five bits give 0 to 31, so alpha runs from 160 to 253; the remainder by alpha + 1
    // below then keeps each colour within alpha, as premultiplied pixels need.
    const auto alpha = static_cast<std::uint8_t>(160 + (seed >> 27) * 3);
    for (int c = 0; c < 3; ++c) map.data[i + c] = static_cast<std::uint8_t>((seed >> (8 * c)) % (alpha + 1u));
    map.data[i + 3] = alpha;
  }
  return map;
}

// The erase of a rectangle, written out from its description in double precision: borders just outside
// the box, smoothed copies, two Coons patches and a feathered blend of the two.
Pixmap erased_by_the_book(const Pixmap& picture, std::uint32_t left, std::uint32_t top, std::uint32_t right,
                          std::uint32_t bottom) {
  using Colour = std::array<double, 4>;
  using Line = std::vector<Colour>;
  const auto read = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = picture.pixel(x, y);
    return Colour{double(p[0]), double(p[1]), double(p[2]), double(p[3])};
  };
  const auto blend = [](const Colour& a, const Colour& b, double t) {
    Colour out;
    for (int c = 0; c < 4; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
    return out;
  };
  // The list must not be empty for a meaningful result, which is why patch and corner test for
  // that before calling.
  const auto mean = [](const std::vector<Colour>& colours) {
    Colour sum{};
    for (const Colour& colour : colours)
      for (int c = 0; c < 4; ++c) sum[c] += colour[c] / double(colours.size());
    return sum;
  };
  const std::uint32_t w = right - left, h = bottom - top;
  // A side stays empty when the box touches that edge of the picture, where there is no pixel
  // outside to read. This differs from a line of zeros, since missing sides are filled in later
  // from the corners.
  std::optional<Line> raw[4];  // top, bottom, left, right
  if (top > 0) raw[0].emplace();
  if (bottom < picture.height) raw[1].emplace();
  if (left > 0) raw[2].emplace();
  if (right < picture.width) raw[3].emplace();
  // Right and bottom are exclusive, so `bottom` and `right` themselves name the first row and
  // column outside the box, while the other two sides need a step back of one.
  for (std::uint32_t i = 0; i < w; ++i) {
    if (raw[0]) raw[0]->push_back(read(left + i, top - 1));
    if (raw[1]) raw[1]->push_back(read(left + i, bottom));
  }
  for (std::uint32_t j = 0; j < h; ++j) {
    if (raw[2]) raw[2]->push_back(read(left - 1, top + j));
    if (raw[3]) raw[3]->push_back(read(right, top + j));
  }
  const auto smoothed = [&](const Line& line) {
    // The window reaches a twelfth of the line to either side, at least 1. A line of 30 gives r =
    // 2 and averages five pixels; near the ends the window is cut, so the first pixel averages
    // three.
    const long n = long(line.size()), r = std::max(n / 12, 1L);
    Line out;
    for (long i = 0; i < n; ++i)
      out.push_back(mean({line.begin() + std::max(0L, i - r), line.begin() + std::min(n, i + r + 1)}));
    return out;
  };
  const auto patch = [&](std::optional<Line> side[4]) {
    std::vector<Colour> ends;
    for (int k = 0; k < 4; ++k)
      if (side[k]) ends.insert(ends.end(), {side[k]->front(), side[k]->back()});
    const Colour fallback = ends.empty() ? Colour{128, 128, 128, 255} : mean(ends);
    // A corner is the mean of the sides meeting there, or the one that exists. With the left and
    // bottom missing, the bottom left corner has neither and takes the fallback, while the top
    // left is simply the start of the top line.
    const auto corner = [&](const std::optional<Line>& a, bool a_last, const std::optional<Line>& b,
                            bool b_last) {
      std::vector<Colour> present;
      if (a) present.push_back(a_last ? a->back() : a->front());
      if (b) present.push_back(b_last ? b->back() : b->front());
      return present.empty() ? fallback : mean(present);
    };
    const Colour tl = corner(side[0], false, side[2], false), tr = corner(side[0], true, side[3], false);
    const Colour bl = corner(side[1], false, side[2], true), br = corner(side[1], true, side[3], true);
    // Stands in for a missing side by fading between its two corners, sampled at pixel centres
    // like the rest of the patch.
    const auto ramp = [&](const Colour& from, const Colour& to, std::uint32_t n) {
      Line out;
      for (std::uint32_t k = 0; k < n; ++k) out.push_back(blend(from, to, (k + 0.5) / n));
      return out;
    };
    const Line t = side[0] ? *side[0] : ramp(tl, tr, w), b = side[1] ? *side[1] : ramp(bl, br, w);
    const Line l = side[2] ? *side[2] : ramp(tl, bl, h), r = side[3] ? *side[3] : ramp(tr, br, h);
    std::vector<Colour> out;
    for (std::uint32_t j = 0; j < h; ++j) {
      for (std::uint32_t i = 0; i < w; ++i) {
        const double u = (i + 0.5) / w, v = (j + 0.5) / h;
        Colour c;
        for (int k = 0; k < 4; ++k) {
          // The blend from top to bottom plus the blend from left to right counts the corners
          // twice, so their bilinear mix is taken off once. With a single colour c on all sides
          // this is c + c - c, so an even surrounding comes back unchanged.
          c[k] = (1 - v) * t[i][k] + v * b[i][k] + (1 - u) * l[j][k] + u * r[j][k] -
                 ((1 - u) * (1 - v) * tl[k] + u * (1 - v) * tr[k] + (1 - u) * v * bl[k] + u * v * br[k]);
        }
        out.push_back(c);
      }
    }
    return out;
  };
  std::optional<Line> smooth[4];
  for (int k = 0; k < 4; ++k)
    if (raw[k]) smooth[k] = smoothed(*raw[k]);
  const auto smooth_patch = patch(smooth), detail_patch = patch(raw);
  // The feather is 15 percent of the shorter side but no less than 1.5 pixels: a 21x14 box gives
  // 2.1, a 30x2 strip 1.5.
  const double feather = std::max(0.15 * std::min(w, h), 1.5);
  Pixmap out = picture;
  for (std::uint32_t j = 0; j < h; ++j) {
    for (std::uint32_t i = 0; i < w; ++i) {
      // Distance from the pixel's centre to the nearest edge of the box, 0.5 on the outermost
      // pixels. With a feather of 2.1 these take 1 - 0.5 / 2.1 = 0.76 of the detailed patch, and
      // from 2.1 inwards only the smooth one is left.
      const double d = std::min({i + 0.5, w - i - 0.5, j + 0.5, h - j - 0.5});
      const Colour c =
          blend(smooth_patch[j * w + i], detail_patch[j * w + i], std::max(1 - d / feather, 0.0));
      std::uint8_t* p = out.pixel(left + i, top + j);
      // Alpha is written first because the colours are then capped at its rounded value.
      p[3] = static_cast<std::uint8_t>(std::clamp(std::round(c[3]), 0.0, 255.0));
      for (int k = 0; k < 3; ++k)
        p[k] = std::min(static_cast<std::uint8_t>(std::clamp(std::round(c[k]), 0.0, 255.0)), p[3]);
    }
  }
  return out;
}

TEST(Erase, ARectangleGrowsItsFillFromTheBordersAroundIt) {
  struct Case {
    const char* name;
    Pixmap surrounding;
    model::Rect bounds;
    std::array<std::uint32_t, 4> box;  // left, top, right, bottom
  };
  // The box is the region rounded outwards to whole pixels and cut to the picture: 9.5 to 29.5
  // becomes 9 to 30, and -3 to 17 becomes 0 to 17.
  const Case cases[] = {
      {"inside a gradient", gradient(40, 30), {9.5, 6.2, 20, 13}, {9, 6, 30, 20}},
      {"inside a texture", texture(40, 30), {5, 4, 24, 19}, {5, 4, 29, 23}},
      {"a gradient, touching the left and the bottom", gradient(40, 30), {-3, 12, 20, 30}, {0, 12, 17, 30}},
      {"a texture, touching the top and the right", texture(40, 30), {22, -1, 30, 9}, {22, 0, 40, 8}},
      {"a thin strip of texture", texture(40, 30), {3, 14, 30, 2}, {3, 14, 33, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixmap map = c.surrounding;
    RenderReport report;
    std::vector<PixelBox> boxes;
    ASSERT_EQ(
        apply_redaction(map, as_redaction(redaction("e", c.bounds, RedactionMethod::erase)), report, boxes),
        DrawOutcome{Drawn{}});
    const Pixmap expected = erased_by_the_book(c.surrounding, c.box[0], c.box[1], c.box[2], c.box[3]);
    int off_by_one = 0;
    // The whole picture is compared, not just the box, and the model leaves everything outside the
    // box as it was, so a stray write would fail here too.
    for (std::uint32_t y = 0; y < map.height; ++y) {
      for (std::uint32_t x = 0; x < map.width; ++x) {
        for (int k = 0; k < 4; ++k) {
          // Single precision against double: a value may land one step away at a rounding edge.
          const int difference = std::abs(map.pixel(x, y)[k] - expected.pixel(x, y)[k]);
          ASSERT_LE(difference, 1) << x << "," << y << " channel " << k;
          off_by_one += difference;
        }
      }
    }
    // No difference exceeds 1, so the sum is the number of channels that are off: fewer than 20
    // out of 40 * 30 * 4 = 4800. A fill that is off by one over a wide area would fail.
    EXPECT_LT(off_by_one, 20);
  }
}

TEST(Erase, AnEllipseContinuesAGradientAndSmoothsATextureInsideItOnly) {
  // The ellipse inscribed in (8, 6)-(28, 20): centre (18, 13), radii 10 and 7.
  const model::Rect bounds{8, 6, 20, 14};
  // Distance from the centre in units of the radii, measured at the pixel's centre: 1 is the edge
  // of the ellipse.
  const auto rho = [](std::uint32_t x, std::uint32_t y) {
    return std::hypot((x + 0.5 - 18) / 10, (y + 0.5 - 13) / 7);
  };
  const auto inside = [&](std::uint32_t x, std::uint32_t y) { return rho(x, y) <= 1; };
  for (const bool grainy : {false, true}) {
    SCOPED_TRACE(grainy ? "texture" : "gradient");
    const Pixmap before = grainy ? texture(40, 30) : gradient(40, 30);
    Pixmap map = before;
    RenderReport report;
    std::vector<PixelBox> boxes;
    apply_redaction(map,
                    as_redaction(redaction("e", bounds, RedactionMethod::erase, RedactionShape::ellipse)),
                    report, boxes);
    std::vector<double> inner, hidden;  // red of the pixels near the centre, after and before
    for (std::uint32_t y = 0; y < 30; ++y) {
      for (std::uint32_t x = 0; x < 40; ++x) {
        // Outside the ellipse the match must be exact, even in the corners of its bounding box.
        if (!inside(x, y)) {
          ASSERT_EQ(px(map, x, y), px(before, x, y)) << x << "," << y;
          continue;
        }
        const auto p = px(map, x, y);
        for (int k = 0; k < 3; ++k) ASSERT_LE(p[k], p[3]) << x << "," << y;
        if (grainy) {
          // Only the middle is sampled, away from the rim, where the fill may still follow the
          // detail of its surroundings.
          if (rho(x, y) < 0.65) inner.push_back(p[0]), hidden.push_back(px(before, x, y)[0]);
        } else {
          // Red grows 5 a column and green 7 a row: the fill keeps both slopes' directions and comes
          // close to the gradient's own values.
          if (inside(x + 1, y)) {
            EXPECT_LE(p[0], px(map, x + 1, y)[0]) << x << "," << y;
          }
          if (inside(x, y + 1)) {
            EXPECT_LE(p[1], px(map, x, y + 1)[1]) << x << "," << y;
          }
          // The tolerances amount to about two columns of red and two rows of green: the fill
          // knows only the ring, not the hidden values.
          EXPECT_NEAR(p[0], 5 * x, 12) << x << "," << y;
          EXPECT_NEAR(p[1], 7 * y, 16) << x << "," << y;
          EXPECT_EQ(p[3], 255);
        }
      }
    }
    // Towards the centre the fill is a calm blend of the ring: far less varied than the grain it hides.
    const auto deviation = [](const std::vector<double>& v) {
      double mean = 0, square = 0;
      for (const double value : v) mean += value / double(v.size());
      for (const double value : v) square += (value - mean) * (value - mean) / double(v.size());
      return std::sqrt(square);
    };
    if (grainy) {
      EXPECT_LT(deviation(inner), deviation(hidden) / 2);
      // Every pixel inside has changed: nothing of what was hidden shows.
      int kept = 0;
      for (std::uint32_t y = 6; y < 20; ++y)
        for (std::uint32_t x = 8; x < 28; ++x) kept += inside(x, y) && px(map, x, y) == px(before, x, y);
      // A filled pixel may happen to equal the one it replaced, so up to two matches are accepted.
      EXPECT_LE(kept, 2);
    }
  }
}

}  // namespace
}  // namespace lv_annotate::raster

namespace lv_annotate::raster {
namespace {

// A premultiplied picture whose pixels all differ from their neighbours, `salt` giving another one.
Pixmap speckled(std::uint32_t width, std::uint32_t height, std::uint32_t salt) {
  Pixmap map = Pixmap::transparent(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = map.pixel(x, y);
      p[3] = static_cast<std::uint8_t>(128 + (x * 31 + y * 17 + salt * 7) % 128);
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<std::uint8_t>((x * (c + 3) + y * (c + 5) + salt) % (p[3] + 1));
    }
  }
  return map;
}

// The box is half-open: x1 and y1 are the first column and row beyond it.
bool inside(PixelBox box, std::uint32_t x, std::uint32_t y) {
  return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
}

// Redactions run side by side when their reaches do not meet, so a reach must hold every pixel the
// redaction reads or writes: with everything outside it changed, the redaction writes the same pixels
// inside it and none outside.
TEST(RedactionReach, HoldsEveryPixelTheRedactionReadsOrWrites) {
  constexpr std::uint32_t W = 40, H = 30;
  struct Case {
    model::Rect bounds;
    RedactionMethod method;
    RedactionShape shape;
  };
  // Fractional bounds, regions hanging over an edge and one covering the whole picture are
  // included, since rounding and clipping are where a reach could come out too small.
  const Case cases[] = {
      {{5.5, 4.25, 10, 7}, RedactionMethod::solid, RedactionShape::ellipse},
      {{5.5, 4.25, 13, 9.5}, RedactionMethod::pixelate, RedactionShape::rect},
      {{3, 2, 12, 12}, RedactionMethod::pixelate, RedactionShape::ellipse},
      {{6, 5, 10, 8}, RedactionMethod::erase, RedactionShape::rect},
      {{6.5, 5.5, 10.25, 8}, RedactionMethod::erase, RedactionShape::rect},
      {{-3, -2, 12, 9}, RedactionMethod::erase, RedactionShape::rect},
      {{30, 22, 10, 8}, RedactionMethod::erase, RedactionShape::rect},
      // Whole bounds put the ring's far points on the second column and row past the box.
      {{6, 5, 10, 8}, RedactionMethod::erase, RedactionShape::ellipse},
      {{6.5, 5.5, 11, 9}, RedactionMethod::erase, RedactionShape::ellipse},
      {{-4, -3, 14, 12}, RedactionMethod::erase, RedactionShape::ellipse},
      {{28, 20, 12, 10}, RedactionMethod::erase, RedactionShape::ellipse},
      {{-10, -10, 60, 50}, RedactionMethod::erase, RedactionShape::ellipse},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(k);
    const Case& c = cases[k];
    RenderReport report;
    // Placing needs only the picture's size, not its pixels, so one placement can be carried out
    // on both pictures below.
    const auto place =
        place_redaction(W, H, as_redaction(redaction("r", c.bounds, c.method, c.shape)), report);
    ASSERT_TRUE(std::holds_alternative<PlacedRedaction>(place));
    const auto& placed = std::get<PlacedRedaction>(place);
    const PixelBox box = reach(placed, W, H);
    Pixmap plain = speckled(W, H, 0);
    Pixmap other = speckled(W, H, 1);
    // Afterwards the two pictures agree inside the reach and differ at every pixel outside it. A
    // redaction that read beyond its reach would then be fed different values.
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        if (inside(box, x, y)) std::copy_n(plain.pixel(x, y), 4, other.pixel(x, y));
      }
    }
    // Taken before the redaction runs, as the reference for pixels that must stay untouched.
    const Pixmap other_before = other;
    carry_out(plain, placed);
    carry_out(other, placed);
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        // Inside the reach both results must agree, which shows that nothing outside was read;
        // outside it, the second picture must be as before, which shows that nothing was written
        // there.
        const Pixmap& expected = inside(box, x, y) ? plain : other_before;
        wrong += px(other, x, y) != px(expected, x, y);
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// A redaction waits for every earlier one whose reach shares a pixel with its own, and for nothing else.
TEST(RedactionWaves, ARedactionGoesAfterTheLastEarlierOneItSharesAPixelWith) {
  constexpr std::uint32_t W = 40, H = 30;
  struct Placed {
    model::Rect bounds;
    RedactionMethod method;
  };
  struct Case {
    const char* what;
    std::vector<Placed> list;
    std::vector<std::size_t> waves;
  };
  const auto solid = RedactionMethod::solid, mosaic = RedactionMethod::pixelate,
             erase = RedactionMethod::erase;
  // Each number is the wave of the redaction at the same place in the list. In the chain, the
  // third box meets the second but not the first and so lands in wave 2. An erasure starting at
  // column 5 reads column 4, which the solid box 0 to 4 writes, so it waits; starting at column 6
  // it reads column 5 and need not. In the last case the fourth box meets only the first, so it
  // joins wave 1 despite its late place.
  const Case cases[] = {
      {"apart", {{{0, 0, 5, 5}, solid}, {{10, 0, 5, 5}, solid}}, {0, 0}},
      {"edges touching", {{{0, 0, 5, 5}, solid}, {{5, 0, 5, 5}, solid}}, {0, 0}},
      {"a chain", {{{0, 0, 10, 10}, mosaic}, {{5, 5, 10, 10}, mosaic}, {{12, 12, 5, 5}, solid}}, {0, 1, 2}},
      {"an erasure reading its neighbour's edge", {{{0, 0, 5, 5}, solid}, {{5, 0, 5, 5}, erase}}, {0, 1}},
      {"an erasure a pixel further", {{{0, 0, 5, 5}, solid}, {{6, 0, 5, 5}, erase}}, {0, 0}},
      {"only the first wave in the way",
       {{{0, 0, 10, 10}, mosaic}, {{5, 5, 10, 10}, mosaic}, {{0, 20, 5, 5}, solid}, {{0, 0, 3, 3}, solid}},
       {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PlacedRedaction> placed;
    // The order of the list is kept, because waves_of takes it to tell which redactions come
    // earlier.
    for (const Placed& p : c.list) {
      RenderReport report;
      const auto place = place_redaction(W, H, as_redaction(redaction("r", p.bounds, p.method)), report);
      ASSERT_TRUE(std::holds_alternative<PlacedRedaction>(place));
      placed.push_back(std::get<PlacedRedaction>(place));
    }
    EXPECT_EQ(waves_of(placed, W, H), c.waves);
  }
}

}  // namespace
}  // namespace lv_annotate::raster
