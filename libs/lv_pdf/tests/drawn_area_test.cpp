#include "lv_pdf/drawn_area.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace {

using lv_pdf::DrawnArea;
using Box = DrawnArea::Box;

// Pixels of 4 bytes, all transparent; `visible` sets the alpha of (x, y).
struct Picture {
  std::uint32_t width, height;
  std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0);

  std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return &rgba[(std::size_t{y} * width + x) * 4]; }
  void visible(std::uint32_t x, std::uint32_t y, std::uint8_t alpha = 255) { at(x, y)[3] = alpha; }
};

std::optional<Box> read_whole(const Picture& picture) {
  DrawnArea area(picture.rgba, picture.width, picture.height);
  area.read_rows(0, picture.height);
  return area.box();
}

// A width of 37 puts pixels both in whole blocks of eight and in the tail after them.
TEST(PdfDrawnArea, TheBoxHoldsEveryPixelThatShowsAndNoMore) {
  const struct {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shown;
    std::optional<Box> box;
  } cases[] = {
      {{}, std::nullopt},
      {{{0, 0}}, Box{0, 0, 1, 1}},
      {{{36, 4}}, Box{36, 4, 37, 5}},
      {{{7, 2}}, Box{7, 2, 8, 3}},
      {{{8, 2}}, Box{8, 2, 9, 3}},
      {{{0, 2}, {36, 2}}, Box{0, 2, 37, 3}},
      {{{8, 1}, {29, 3}}, Box{8, 1, 30, 4}},
      {{{33, 0}, {2, 4}, {17, 2}}, Box{2, 0, 34, 5}},
  };
  for (const auto& c : cases) {
    Picture picture{37, 5};
    for (const auto& [x, y] : c.shown) picture.visible(x, y, 1);
    EXPECT_EQ(read_whole(picture), c.box)
        << c.shown.size() << " pixels, the first at x " << (c.shown.empty() ? 0 : c.shown[0].first);
  }
}

// Colour under a zero alpha shows nothing, wherever it lies in a block.
TEST(PdfDrawnArea, ColourWithoutAlphaIsTransparent) {
  Picture picture{19, 3};
  for (std::uint32_t x = 0; x < 19; ++x) {
    std::fill_n(picture.at(x, 1), 3, std::uint8_t{255});
  }
  EXPECT_EQ(read_whole(picture), std::nullopt);
  picture.visible(11, 1);
  EXPECT_EQ(read_whole(picture), (Box{11, 1, 12, 2}));
}

// Random sparse pictures of every width up to 40 against the box counted pixel by pixel.
TEST(PdfDrawnArea, AgreesWithAPixelByPixelCount) {
  std::mt19937 random(7);
  for (std::uint32_t width = 1; width <= 40; ++width) {
    for (int round = 0; round < 20; ++round) {
      Picture picture{width, 6};
      std::optional<Box> expected;
      const int marks = static_cast<int>(random() % 4);
      for (int m = 0; m < marks; ++m) {
        const std::uint32_t x = random() % width, y = random() % 6;
        picture.visible(x, y, static_cast<std::uint8_t>(1 + random() % 255));
        if (!expected) expected = Box{x, y, x + 1, y + 1};
        expected = Box{std::min(expected->x0, x), std::min(expected->y0, y), std::max(expected->x1, x + 1),
                       std::max(expected->y1, y + 1)};
      }
      ASSERT_EQ(read_whole(picture), expected) << "width " << width << ", round " << round;
    }
  }
}

// The area speaks for a picture only once every row of that very buffer was read, in any order.
TEST(PdfDrawnArea, CoversOnlyTheBufferItReadWhole) {
  Picture picture{10, 6};
  picture.visible(3, 4);
  DrawnArea area(picture.rgba, 10, 6);
  area.read_rows(4, 100);
  EXPECT_FALSE(area.covers(picture.rgba, 10, 6)) << "rows 0 to 3 were never read";
  area.read_rows(0, 4);
  EXPECT_TRUE(area.covers(picture.rgba, 10, 6));
  EXPECT_EQ(area.box(), (Box{3, 4, 4, 5}));

  const std::vector<std::uint8_t> copy = picture.rgba;
  EXPECT_FALSE(area.covers(copy, 10, 6)) << "an equal picture in another buffer";
  EXPECT_FALSE(area.covers(picture.rgba, 20, 3)) << "the same bytes as a picture of another size";
  EXPECT_FALSE(area.covers(std::span(picture.rgba).first(40), 10, 1)) << "a part of the buffer";
}

// A buffer shorter than the picture is read only as far as it goes, and is never covered.
TEST(PdfDrawnArea, AShortBufferIsReadAsFarAsItGoes) {
  Picture picture{10, 3};
  picture.visible(9, 1);
  const std::span short_buffer = std::span(picture.rgba).first(10 * 4 * 2 - 1);
  DrawnArea area(short_buffer, 10, 3);
  area.read_rows(0, 3);
  EXPECT_FALSE(area.covers(short_buffer, 10, 3));
  EXPECT_EQ(area.box(), std::nullopt) << "row 1 is not whole in the buffer";
}

// As the painter hands the rows over: every row finished once, and read only after it was finished.
TEST(PdfDrawnArea, RowsAreReadRightAfterTheyAreFinished) {
  Picture picture{50, 300};
  std::vector<std::atomic<int>> finished(picture.height);
  DrawnArea area(picture.rgba, picture.width, picture.height);
  area.read_rows_as_finished([&](std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t y = first; y < end; ++y) {
      ++finished[y];
      // What the last step paints shows in the area.
      if (y == 5 || y == 250) picture.visible(y % 50, y);
    }
  });
  for (std::uint32_t y = 0; y < picture.height; ++y) ASSERT_EQ(finished[y], 1) << "row " << y;
  EXPECT_TRUE(area.covers(picture.rgba, picture.width, picture.height));
  EXPECT_EQ(area.box(), (Box{0, 5, 6, 251}));
}

}  // namespace
