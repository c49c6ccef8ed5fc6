// The patch matcher's fixed parts: its random numbers, the numbering of targets, the doubling of matches
// from a smaller level, the strict comparison of the search and the rounding of the vote.

#include "patchmatch.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "patchmatch_distance.hpp"
#include "patchmatch_random.hpp"
#include "pictures.hpp"

namespace lv_edit::patchmatch {
namespace {

TEST(PatchMatchRandom, SeedsAndDrawsFollowSplitMix64AndXorshift64Star) {
  // SplitMix64's first output from state 0 is the published 0xE220A8397B1DCDAF; it is odd already.
  EXPECT_EQ(seed_from_key(0), 0xE220A8397B1DCDAFULL);
  Random from_zero(seed_from_key(0));
  EXPECT_EQ(from_zero.draw(), 0x7BBCB40Du);

  // The random initialisation of the full-size level.
  EXPECT_EQ(seed_key(0, kInitialSalt, 0), 0x0000FFFF00000000ULL);
  EXPECT_EQ(seed_from_key(seed_key(0, kInitialSalt, 0)), 0x1726764DACC1371BULL);
  Random initial(0, kInitialSalt, 0);
  EXPECT_EQ(initial.below(10), 6u);  // (2936855399 × 10) >> 32

  // A SplitMix64 output that is even gets its lowest bit set.
  EXPECT_EQ(seed_from_key(seed_key(0, kUpsampleSalt, 3)), 0x376FA29413F52039ULL);

  // Level, salt and row each have their own bits of the key.
  EXPECT_EQ(seed_key(2, 3, 17), 0x0002000300000011ULL);
  EXPECT_EQ(seed_from_key(seed_key(2, 3, 17)), 0x665670F32BBBC62DULL);
}

TEST(PatchMatchTargets, RowsAboveAndBelowAreWholeAndRowsBesideSkipTheSource) {
  // A 5 × 2 canvas: row 0 above the source, row 1 holding column 0, the source at 1 … 2, columns 3 and 4.
  const Targets targets(Geom{2, 1, 1, 1, 2, 0});
  EXPECT_EQ(targets.count(), 8u);
  EXPECT_EQ(targets.row_start(1), 5u);
  EXPECT_EQ(targets.index(4, 0), 4u);
  EXPECT_EQ(targets.index(0, 1), 5u);
  EXPECT_EQ(targets.index(3, 1), 6u);
  EXPECT_EQ(targets.column(1, 1), 3u);
  EXPECT_FALSE(targets.is_target(1, 1));
  EXPECT_FALSE(targets.is_target(2, 1));
  EXPECT_FALSE(targets.is_target(-1, 0));
  EXPECT_FALSE(targets.is_target(5, 0));
  EXPECT_TRUE(targets.is_target(4, 1));
}

TEST(PatchMatchTargets, ZeroSideMarginsLeaveTheRowsBesideTheSourceEmpty) {
  // 4 × 2 source with one row above and one below: rows 1 and 2 hold no target.
  const Targets targets(Geom{4, 2, 0, 1, 0, 1});
  EXPECT_EQ(targets.count(), 8u);
  EXPECT_EQ(targets.row_count(0), 4u);
  EXPECT_EQ(targets.row_count(1), 0u);
  EXPECT_EQ(targets.row_count(2), 0u);
  EXPECT_EQ(targets.row_start(3), 4u);
  EXPECT_EQ(targets.index(2, 3), 6u);

  MatchField field(targets.count());
  const std::vector<Targets::Band> bands = targets.bands(field, 3);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].first, 0u);
  EXPECT_EQ(bands[0].end, 3u);
  EXPECT_EQ(bands[0].matches.size(), 4u);
  EXPECT_EQ(bands[1].first, 3u);
  EXPECT_EQ(bands[1].end, 4u);
  EXPECT_EQ(bands[1].matches.data(), field.data() + 4);
}

TEST(PatchMatchInit, RandomMatchesAreValidAndDrawnXFirst) {
  const Targets targets(Geom{8, 5, 2, 0, 0, 0});
  const MatchField field = random_matches(targets, 2, 3);
  Random random(3, kInitialSalt, 0);
  ASSERT_EQ(field.size(), 10u);
  for (const Match& m : field) {
    const auto x = static_cast<std::int32_t>(2 + random.below(4));
    const auto y = static_cast<std::int32_t>(2 + random.below(1));
    EXPECT_EQ(m, (Match{x, y}));
  }
}

TEST(PatchMatchInit, UpsamplingDoublesMatchesAndDrawsWhereTheHalfFallsOnTheSource) {
  // The smaller level: a 4 × 4 source with two target columns left of it.
  const Targets smaller(Geom{4, 4, 2, 0, 0, 0});
  MatchField small_field(smaller.count(), Match{2, 1});
  small_field[smaller.index(0, 0)] = {3, 3};
  // This level: columns 0 … 3 halve onto the smaller level's targets, column 4 onto its source.
  const Targets targets(Geom{8, 8, 5, 0, 0, 0});
  const MatchField field = upsample_matches(small_field, smaller, targets, 1, 0);

  EXPECT_EQ(field[targets.index(3, 5)], (Match{5, 3}));  // (2·2 + 1, 2·1 + 1)
  EXPECT_EQ(field[targets.index(2, 2)], (Match{4, 2}));
  EXPECT_EQ(field[targets.index(1, 1)], (Match{6, 6}));  // (7, 7) clamped to the valid centres
  Random random(0, kUpsampleSalt, 0);
  const auto x = static_cast<std::int32_t>(1 + random.below(6));
  const auto y = static_cast<std::int32_t>(1 + random.below(6));
  EXPECT_EQ(field[targets.index(4, 0)], (Match{x, y}));
}

// The sum of squared differences written out plainly, for every patch radius, and the bound: a sum that
// reaches it after some patch row comes back as the bound itself.
TEST(PatchMatchDistance, MatchesThePlainSumAndStopsAtTheBound) {
  Random random(1, 2, 3);
  RgbaRaster source{16, 9, std::vector<std::uint8_t>(16 * 9 * 4)};
  for (std::uint8_t& v : source.rgba) v = static_cast<std::uint8_t>(random.below(256));
  for (int radius = 0; radius <= kMaxRadius; ++radius) {
    SCOPED_TRACE(radius);
    const int side = 2 * radius + 1;
    for (int trial = 0; trial < 20; ++trial) {
      Patch patch{};
      for (int i = 0; i < side * side * 4; ++i) patch[i] = static_cast<std::int16_t>(random.below(256));
      const auto cx = static_cast<std::int32_t>(radius + random.below(16 - 2 * radius));
      const auto cy = static_cast<std::int32_t>(radius + random.below(9 - 2 * radius));
      std::uint32_t plain = 0;
      std::uint32_t first_row = 0;
      for (int dy = 0; dy < side; ++dy) {
        for (int dx = 0; dx < side; ++dx) {
          for (int c = 0; c < 4; ++c) {
            const int d = source.rgba[((cy - radius + dy) * 16 + cx - radius + dx) * 4 + c] -
                          patch[(dy * side + dx) * 4 + c];
            plain += static_cast<std::uint32_t>(d * d);
          }
        }
        if (dy == 0) first_row = plain;
      }
      const auto run = [&](std::uint32_t bound) {
        constexpr std::uint32_t (*kByRadius[])(const Patch&, const RgbaRaster&, std::int32_t, std::int32_t,
                                               std::uint32_t) = {&distance<0>, &distance<1>, &distance<2>,
                                                                 &distance<3>};
        return kByRadius[radius](patch, source, cx, cy, bound);
      };
      EXPECT_EQ(run(0xFFFFFFFFu), plain);
      EXPECT_EQ(run(plain + 1), plain);
      EXPECT_EQ(run(plain), plain);  // reached: rejected all the same
      EXPECT_EQ(run(first_row), first_row);
    }
  }
}

// A 3 × 1 source with two target columns right of it, patches of one pixel and no random search: the
// second target, matched to source pixel (2, 0), can only take the first target's match (0, 0) shifted
// right by one, (1, 0).
TEST(PatchMatchSearch, AProposalReplacesTheMatchOnlyWhenStrictlyCloser) {
  using Pixel = std::array<std::uint8_t, 4>;
  struct Case {
    const char* name;
    Pixel proposed;  // source pixel (1, 0)
    Pixel current;   // source pixel (2, 0)
    Match expected;
  };
  const Pixel wanted{40, 50, 60, 255};
  const Case cases[] = {
      {"both exact", wanted, wanted, {2, 0}},
      {"both one away", {41, 50, 60, 255}, {40, 49, 60, 255}, {2, 0}},
      {"proposal exact", wanted, {40, 50, 61, 255}, {1, 0}},
      {"proposal farther", {40, 50, 63, 255}, {40, 50, 62, 255}, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RgbaRaster source = testing::solid(3, 1, {0, 0, 0, 255});
    std::copy(c.proposed.begin(), c.proposed.end(), source.rgba.begin() + 4);
    std::copy(c.current.begin(), c.current.end(), source.rgba.begin() + 8);
    const Targets targets(Geom{3, 1, 0, 0, 2, 0});
    RgbaRaster canvas = testing::solid(5, 1, {0, 0, 0, 255});
    std::copy(wanted.begin(), wanted.end(), canvas.rgba.begin() + 16);
    MatchField field{{0, 0}, {2, 0}};
    const std::atomic<bool> cancel{false};
    const EditContext context{[](float, std::string_view) {}, cancel};
    BandProgress progress(context, 2);
    ASSERT_TRUE(search_pass(Level{targets, source, 0}, canvas, field, 0, 0, 0, "Extend", progress));
    EXPECT_EQ(field[0], (Match{0, 0}));  // its neighbour is a source pixel: nothing to propose
    EXPECT_EQ(field[1], c.expected);
  }
}

// Two target columns left of a 3 × 1 source. Forward, target (0, 0) comes first and has no neighbour to
// hear from; backward, target (1, 0) comes first, and its match (2, 0) shifted left proposes (1, 0), the
// exact pixel, to target (0, 0).
TEST(PatchMatchSearch, ABackwardPassVisitsRightToLeftAndProposesFromTheRight) {
  const std::array<std::uint8_t, 4> wanted{40, 50, 60, 255};
  RgbaRaster source = testing::solid(3, 1, {0, 0, 0, 255});
  std::copy(wanted.begin(), wanted.end(), source.rgba.begin() + 4);
  const Targets targets(Geom{3, 1, 2, 0, 0, 0});
  RgbaRaster canvas = testing::solid(5, 1, {0, 0, 0, 255});
  std::copy(wanted.begin(), wanted.end(), canvas.rgba.begin());
  const std::atomic<bool> cancel{false};
  const EditContext context{[](float, std::string_view) {}, cancel};
  for (const std::uint32_t pass : {0u, 1u}) {
    SCOPED_TRACE(pass);
    MatchField field{{0, 0}, {2, 0}};
    BandProgress progress(context, 2);
    ASSERT_TRUE(search_pass(Level{targets, source, 0}, canvas, field, pass, 0, 0, "Extend", progress));
    EXPECT_EQ(field[0], pass == 0 ? (Match{0, 0}) : (Match{1, 0}));
  }
}

TEST(PatchMatchVote, EachTargetIsTheMeanRoundedHalfUp) {
  // A 3 × 3 source with two target columns right of it, every match at the one valid centre (1, 1).
  const std::uint8_t red[3][3] = {{0, 0, 2}, {0, 0, 0}, {3, 0, 1}};
  RgbaRaster source = testing::solid(3, 3, {0, 0, 0, 255});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) source.rgba[(y * 3 + x) * 4] = red[y][x];
  const Targets targets(Geom{3, 3, 0, 0, 2, 0});
  const MatchField field(targets.count(), Match{1, 1});
  RgbaRaster canvas = testing::solid(5, 3, {7, 7, 7, 7});
  const std::atomic<bool> cancel{false};
  const EditContext context{[](float, std::string_view) {}, cancel};
  ASSERT_TRUE(vote(Level{targets, source, 1}, field, canvas, 1, context));

  // (3, 0): 0 / 4; (4, 0): 2 / 4; (3, 1): 3 / 6; (4, 1): 3 / 6; (3, 2): 3 / 4; (4, 2): 1 / 4.
  const std::uint8_t expected[3][5] = {{7, 7, 7, 0, 1}, {7, 7, 7, 1, 1}, {7, 7, 7, 1, 0}};
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) {
      const bool target = x >= 3;
      EXPECT_EQ(testing::pixel(canvas, x, y),
                (std::vector<std::uint8_t>{expected[y][x], std::uint8_t(target ? 0 : 7),
                                           std::uint8_t(target ? 0 : 7), std::uint8_t(target ? 255 : 7)}))
          << x << "," << y;
    }
  }
}

TEST(PatchMatchVote, ASetCancelFlagStopsTheVote) {
  const RgbaRaster source = testing::solid(3, 3, {9, 9, 9, 255});
  const Targets targets(Geom{3, 3, 0, 0, 2, 0});
  const MatchField field(targets.count(), Match{1, 1});
  RgbaRaster canvas = testing::solid(5, 3, {0, 0, 0, 0});
  const std::atomic<bool> cancel{true};
  const EditContext context{[](float, std::string_view) {}, cancel};
  EXPECT_EQ(vote(Level{targets, source, 1}, field, canvas, 1, context),
            std::unexpected(EditError::cancelled()));
  EXPECT_EQ(canvas.rgba, std::vector<std::uint8_t>(5 * 3 * 4, 0));
}

}  // namespace
}  // namespace lv_edit::patchmatch
