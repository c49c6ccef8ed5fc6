#include "raster/redaction/redaction.hpp"

#include <gtest/gtest.h>

#include "raster/redaction/erase.hpp"
#include "render_fixtures.hpp"

namespace lv_annotate::raster {
namespace {

using model::RedactionMethod;
using model::RedactionShape;
using testing::redaction;

Pixmap uniform(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> colour) {
  Pixmap map = Pixmap::transparent(width, height);
  for (std::size_t i = 0; i < map.data.size(); i += 4) std::copy(colour.begin(), colour.end(), &map.data[i]);
  return map;
}

std::array<std::uint8_t, 4> px(const Pixmap& map, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = map.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

const model::Annotation::Redaction& as_redaction(const model::Annotation& a) {
  return std::get<model::Annotation::Redaction>(a.kind);
}

constexpr std::array<std::uint8_t, 4> kBlack{0, 0, 0, 255};
constexpr std::array<std::uint8_t, 4> kGrey{128, 128, 128, 255};

TEST(SolidRedaction, IsVerifiedAndATamperedBoxIsReportedOnce) {
  Pixmap map = uniform(10, 10, {200, 100, 50, 255});
  RenderReport report;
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
  map.pixel(3, 3)[3] = 254;
  map.pixel(8, 8)[2] = 1;
  verify_solid(map, boxes, report);
  EXPECT_FALSE(report.redactions_verified);
  EXPECT_EQ(report.warnings, (std::vector<std::string>{"solid redaction verification failed",
                                                       "solid redaction verification failed"}));
}

TEST(Pixelate, BlockSizesFollowTheRegionNotTheClippedBox) {
  struct Case {
    double width, height;
    PixelBox box;
    std::uint32_t block;
  };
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
  pixelate(map, {0, 0, 6, 4}, 6, 4, std::nullopt);
  EXPECT_EQ(px(map, 0, 0), (std::array<std::uint8_t, 4>{15, 15, 15, 255}));
  EXPECT_EQ(px(map, 3, 3), (std::array<std::uint8_t, 4>{15, 15, 15, 255}));
  // (40 + 50) / 2 = 45.
  EXPECT_EQ(px(map, 5, 2), (std::array<std::uint8_t, 4>{45, 45, 45, 255}));
}

TEST(Pixelate, AnEllipseKeepsTheCornersButCountsThemInTheAverage) {
  Pixmap map = uniform(8, 8, {0, 0, 0, 255});
  std::copy_n(std::array<std::uint8_t, 4>{255, 255, 255, 255}.begin(), 4, map.pixel(0, 0));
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
    for (std::uint32_t y = 10; y < 20; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) std::fill_n(map.pixel(x, y), 4, 255);  // something to hide
    }
    RenderReport report;
    std::vector<PixelBox> boxes;
    apply_redaction(map, as_redaction(redaction("e", {0, 8, 10, 14}, RedactionMethod::erase, shape)), report,
                    boxes);
    for (std::uint32_t y = 10; y < 20; ++y) {
      EXPECT_EQ(px(map, 4, y), (std::array<std::uint8_t, 4>{60, 30, 90, 120})) << "row " << y;
    }
  }
}

TEST(Erase, WritesValidPremultipliedPixels) {
  Pixmap map = Pixmap::transparent(1, 1);
  write_px(map, 0, 0, {200.4f, -3.0f, 60.5f, 100.0f});
  EXPECT_EQ(px(map, 0, 0), (std::array<std::uint8_t, 4>{100, 0, 61, 100}));
}

TEST(Erase, EllipseRingSampleCountsAreBounded) {
  EXPECT_EQ(erase_ring_samples({0, 0, 1, 1}), 16u);
  EXPECT_EQ(erase_ring_samples({0, 0, 10, 3}), 63u);
  EXPECT_EQ(erase_ring_samples({0, 0, 1000, 1000}), 4096u);
}

TEST(Erase, AMissingBorderIsRampedBetweenItsCorners) {
  const Sample red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // Only the top (red) and the bottom (blue) are present: each column fades from red to blue.
  const auto patch = coons_patch(1, 4, Side{red}, Side{blue}, std::nullopt, std::nullopt);
  ASSERT_EQ(patch.size(), 4u);
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(patch[j][0], 255 * (1 - (j + 0.5) / 4), 1e-3) << j;
    EXPECT_NEAR(patch[j][2], 255 * (j + 0.5) / 4, 1e-3) << j;
  }
}

}  // namespace
}  // namespace lv_annotate::raster
