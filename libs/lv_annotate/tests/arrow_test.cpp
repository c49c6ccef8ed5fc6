#include "lv_annotate/arrow.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace lv_annotate::arrow {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTolerance = 1e-9;

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

void expect_near(Point actual, Point expected, double tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(ArrowGeometry, ArrowsShorterThanAPixelHaveNone) {
  EXPECT_FALSE(arrow_outline(std::nullopt, {0, 0}, {0.5, 0}, 4));
  EXPECT_FALSE(arrow_centreline(std::nullopt, {0, 0}, {0.5, 0}));
  EXPECT_FALSE(arrow_outline(std::nullopt, {7, 7}, {7, 7}, 4));
  EXPECT_FALSE(arrow_centreline(std::nullopt, {7, 7}, {7, 7}));
}

TEST(ArrowGeometry, NonFiniteInputsHaveNone) {
  EXPECT_FALSE(arrow_outline(std::nullopt, {kNaN, 0}, {100, 0}, 4));
  EXPECT_FALSE(arrow_centreline(Point{INFINITY, 0}, {0, 0}, {100, 0}));
  // The width only shapes the outline; the centre line ignores it.
  EXPECT_FALSE(arrow_outline(std::nullopt, {0, 0}, {100, 0}, kNaN));
  EXPECT_FALSE(arrow_outline(std::nullopt, {0, 0}, {100, 0}, INFINITY));
  EXPECT_TRUE(arrow_centreline(std::nullopt, {0, 0}, {100, 0}));
}

TEST(ArrowGeometry, AStraightArrowsOutlineHasItsProportions) {
  const auto outline = arrow_outline(std::nullopt, {0, 0}, {100, 0}, 4);
  ASSERT_TRUE(outline);
  const auto& p = *outline;
  ASSERT_EQ(p.size(), kOutlinePoints);
  // Head length 14.4: tail radius 0.6, shaft half-width 2 at the notch (89.2), barbs 6.912 out at 85.6.
  expect_near(p[0], {0, 0.6});
  expect_near(p[32], {89.2, 2});
  expect_near(p[40], {85.6, 6.912});
  expect_near(p[48], {100, 0});
  expect_near(p[56], {85.6, -6.912});
  expect_near(p[96], {0, -0.6});
  // The rounded tail lies behind the start, between the two tail points.
  expect_near(p[97], {0.6 * std::cos(240 * M_PI / 180), 0.6 * std::sin(240 * M_PI / 180)});
  expect_near(p[99], {-0.6, 0});
  expect_near(p[101], {-0.3, 0.6 * std::sin(120 * M_PI / 180)});
  // The shaft widens steadily from the tail to the notch.
  for (int i = 1; i <= 32; ++i) EXPECT_GT(p[i].y, p[i - 1].y) << i;
}

TEST(ArrowGeometry, HeadLengthFollowsTheWidthWithinItsLimits) {
  struct Case {
    double length;
    double width;
    double head_length;
  };
  const Case cases[] = {
      {100, 4, 14.4},   // 3.6 x width
      {10, 4, 6},       // at most 0.6 x the length
      {100, 0, 12},     // at least 12 pixels
      {100, -3, 12},    // a negative width counts as 0
      {1000, 50, 180},  // wide strokes get long heads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.width);
    const auto p = arrow_outline(std::nullopt, {0, 0}, {c.length, 0}, c.width);
    ASSERT_TRUE(p);
    EXPECT_NEAR((*p)[40].x, c.length - c.head_length, kTolerance);  // the barb
    EXPECT_NEAR((*p)[40].y, 0.48 * c.head_length, kTolerance);
  }
  // With width 0 the shaft and tail have no thickness at all.
  const auto thin = arrow_outline(std::nullopt, {0, 0}, {100, 0}, 0);
  expect_near((*thin)[0], {0, 0});
  expect_near((*thin)[32], {91, 0});
  expect_near((*thin)[99], {0, 0});
}

TEST(ArrowGeometry, AViaPointOnTheLineGivesACurveThroughIt) {
  const Curve curve(Point{30, 0}, {0, 0}, {100, 0});
  EXPECT_FALSE(curve.arc);
  expect_near(curve.point_at(0.5), {30, 0});
  const auto line = arrow_centreline(Point{30, 0}, {0, 0}, {100, 0});
  ASSERT_TRUE(line);
  ASSERT_EQ(line->size(), kCentrelinePoints);
  expect_near(line->front(), {0, 0});
  expect_near((*line)[16], {30, 0});
  expect_near(line->back(), {100, 0});
}

TEST(ArrowGeometry, AViaPointOffTheLineGivesTheArcThroughAllThree) {
  const Point start{0, 0}, via{20, 40}, end{100, 0};
  const Curve curve(via, start, end);
  ASSERT_TRUE(curve.arc);
  EXPECT_NEAR(distance(curve.centre, start), curve.radius, 1e-9);
  EXPECT_NEAR(distance(curve.centre, via), curve.radius, 1e-9);
  EXPECT_NEAR(distance(curve.centre, end), curve.radius, 1e-9);

  const auto line = arrow_centreline(via, start, end);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->size(), kCentrelinePoints);
  expect_near(line->front(), start);
  expect_near(line->back(), end);
  // Evenly spaced in angle along the circle, and on the via point's side of the chord.
  const double step = distance((*line)[0], (*line)[1]);
  for (std::size_t i = 1; i < line->size(); ++i) {
    EXPECT_NEAR(distance(curve.centre, (*line)[i]), curve.radius, 1e-9);
    EXPECT_NEAR(distance((*line)[i - 1], (*line)[i]), step, 1e-9);
    if (i + 1 < line->size()) {
      EXPECT_GT((*line)[i].y, 0);
    }
  }
  // The via point lies within the sweep, between start and end.
  const double via_angle = std::atan2(via.y - curve.centre.y, via.x - curve.centre.x);
  const double t = std::remainder(via_angle - curve.start_angle, 2 * M_PI) / curve.sweep;
  EXPECT_GT(t, 0);
  EXPECT_LT(t, 1);
  expect_near(curve.point_at(t), via, 1e-9);

  // The outline follows the arc: the tip at the end, the tail across the start.
  const auto outline = arrow_outline(via, start, end, 6);
  ASSERT_TRUE(outline);
  ASSERT_EQ(outline->size(), kOutlinePoints);
  expect_near((*outline)[48], end, 1e-6);
  expect_near({((*outline)[0].x + (*outline)[96].x) / 2, ((*outline)[0].y + (*outline)[96].y) / 2}, start);
}

TEST(ArrowGeometry, TheArcTurnsTheWayThatMeetsTheViaPointFirst) {
  // Via above the chord sweeps one way, below it the other; both reach the via point halfway.
  for (double side : {50.0, -50.0}) {
    SCOPED_TRACE(side);
    const Curve curve(Point{50, side}, {0, 0}, {100, 0});
    ASSERT_TRUE(curve.arc);
    EXPECT_NEAR(std::abs(curve.sweep), M_PI, 1e-12);
    EXPECT_GE(curve.sweep, -2 * M_PI);
    EXPECT_LT(curve.sweep, 2 * M_PI);
    expect_near(curve.point_at(0.5), {50, side});
    // The first outline point sits one tail radius off the start, across the direction of travel.
    const auto outline = arrow_outline(Point{50, side}, {0, 0}, {100, 0}, 4);
    ASSERT_TRUE(outline);
    EXPECT_NEAR(std::abs((*outline)[0].x), 0.6, 1e-9);
    EXPECT_NEAR((*outline)[0].y, 0, 1e-9);
  }
}

TEST(ArrowGeometry, AViaPointWithStartEqualToEndGoesOutAndBack) {
  const auto line = arrow_centreline(Point{10, 0}, {0, 0}, {0, 0});
  ASSERT_TRUE(line);
  expect_near((*line)[16], {10, 0});
  expect_near(line->back(), {0, 0});
  // Evenly spaced in the parameter, so not along the curve: the points bunch at the turn.
  EXPECT_GT(distance((*line)[0], (*line)[1]), 2 * distance((*line)[15], (*line)[16]));
  EXPECT_TRUE(arrow_outline(Point{10, 0}, {0, 0}, {0, 0}, 2));
}

TEST(ArrowGeometry, MappingBeyondTheEndsContinuesTheCurve) {
  const Curve curve(std::nullopt, {10, 10}, {10, 110});  // straight down
  EXPECT_NEAR(curve.length(), 100, 1e-9);
  expect_near(curve.map(-5, 0), {10, 5});
  expect_near(curve.map(0, 2), {8, 10});  // the normal of a downward line points left
  expect_near(curve.map(50, 0), {10, 60});
  expect_near(curve.map(110, 0), {10, 120});
}

// The page computes the same outlines for what it shows; both sides read these cases.
TEST(ArrowGeometry, OutlinesAgreeWithTheSharedCases) {
  std::ifstream in(std::filesystem::path(LV_ANNOTATION_FIXTURES) / "geometry" / "arrows.json");
  ASSERT_TRUE(in) << "the shared arrow cases are missing";
  const auto cases = nlohmann::json::parse(in);
  ASSERT_GE(cases.size(), 8u);
  const auto point = [](const nlohmann::json& p) { return Point{p.at("x").get<double>(), p.at("y").get<double>()}; };
  const auto pair = [](const nlohmann::json& p) { return Point{p.at(0).get<double>(), p.at(1).get<double>()}; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at("case").get<std::string>());
    const std::optional<Point> via = c.at("via").is_null() ? std::nullopt : std::optional(point(c.at("via")));
    const auto outline = arrow_outline(via, point(c.at("start")), point(c.at("end")), c.at("width").get<double>());
    const auto centreline = arrow_centreline(via, point(c.at("start")), point(c.at("end")));
    ASSERT_EQ(outline.has_value(), !c.at("outline").is_null());
    ASSERT_EQ(centreline.has_value(), !c.at("centreline").is_null());
    if (!outline) continue;
    ASSERT_EQ(outline->size(), c.at("outline").size());
    for (std::size_t i = 0; i < outline->size(); ++i) expect_near((*outline)[i], pair(c.at("outline")[i]), 1e-7);
    ASSERT_EQ(centreline->size(), c.at("centreline").size());
    for (std::size_t i = 0; i < centreline->size(); ++i) expect_near((*centreline)[i], pair(c.at("centreline")[i]), 1e-7);
  }
}

}  // namespace
}  // namespace lv_annotate::arrow
