#include "encode/png_bands.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <filesystem>
#include <span>
#include <string_view>

#include "lv_test/child_run.hpp"
#include "test_pictures.hpp"

namespace lv_engine::encode {
namespace {

using test::Bytes;

// Smooth runs, noise, clear patches and clear rows, so that every row filter wins somewhere.
Raster mixed_picture(std::uint32_t width, std::uint32_t height) {
  Raster r{width, height, Bytes(std::size_t{width} * height * 4)};
  std::uint32_t seed = 7;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &r.rgba[(std::size_t{y} * width + x) * 4];
      seed = seed * 1664525u + 1013904223u;
      if (y % 500 == 499) continue;  // a clear row now and then
      switch ((x / 37 + y / 23) % 4) {
        case 0: p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = std::uint8_t(x + y), p[3] = 255; break;
        case 1: p[0] = p[1] = p[2] = std::uint8_t(seed >> 24), p[3] = std::uint8_t(seed >> 16); break;
        case 2: p[0] = 40, p[1] = 90, p[2] = 200, p[3] = 255; break;
        default: p[3] = std::uint8_t(y * 3);  // colourless, fading in
      }
    }
  }
  return r;
}

// The filter types the PNG's rows use, read by inflating its IDAT chunks as one stream.
std::bitset<5> filters_used(const Bytes& png, std::uint32_t width, std::uint32_t height) {
  Bytes stream;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length =
        std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if (std::string_view(reinterpret_cast<const char*>(&png[at + 4]), 4) == "IDAT")
      stream.insert(stream.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
    at += 12 + length;
  }
  const std::size_t line = std::size_t{width} * 4 + 1;
  Bytes rows(line * height);
  uLongf size = rows.size();
  EXPECT_EQ(uncompress(rows.data(), &size, stream.data(), stream.size()), Z_OK);
  EXPECT_EQ(size, rows.size());
  std::bitset<5> used;
  for (std::size_t y = 0; y < height; ++y) {
    if (rows[y * line] < 5) used.set(rows[y * line]);
  }
  return used;
}

// Band edges fall between rows of every shape: many rows per band, a row longer than deflate's window
// (one row per band), rows so short that the window spans thousands of them, and a single pixel; at
// zlib's fastest level and at the export's, whose matching reaches into the rows before a band.
TEST(PngBands, DecodesToTheSamePixelsWhereverTheBandsFall) {
  struct Case {
    std::uint32_t width, height;
    int level;
  };
  for (const Case c : {Case{300, 2000, 1}, Case{262145, 3, 1}, Case{3, 170000, 1}, Case{1, 1, 1},
                       Case{300, 2000, 6}, Case{262145, 3, 6}, Case{3, 170000, 6}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.level));
    const Raster picture = mixed_picture(c.width, c.height);
    auto png = write_png_in_bands(c.width, c.height, picture.rgba, c.level);
    ASSERT_TRUE(png) << png.error();
    const Raster back = test::decoded(*png);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_TRUE(back.rgba == picture.rgba);
    if (std::filesystem::exists("/usr/bin/pngcheck")) {
      const auto file = test::write_temp("bands.png", *png);
      const lv_test::ChildRun check =
          lv_test::run_child({"/usr/bin/pngcheck", file.string()}, std::chrono::seconds(60));
      EXPECT_EQ(check.exit_code, 0) << check.output;
    }
  }
}

TEST(PngBands, EveryRowFilterIsChosenWhereItWeighsLeast) {
  const Raster picture = mixed_picture(300, 2000);
  auto png = write_png_in_bands(300, 2000, picture.rgba, 1);
  ASSERT_TRUE(png) << png.error();
  EXPECT_EQ(filters_used(*png, 300, 2000).to_string(), "11111");

  // Ties go to the lower type: a clear row stays unfiltered, a flat row below it is Sub's (Paeth weighs
  // the same), and a copy of that row is Up's.
  Raster grey{4, 3, Bytes(4 * 3 * 4, 0)};
  for (std::size_t i = 16; i < grey.rgba.size(); ++i) grey.rgba[i] = 2;
  auto flat = write_png_in_bands(4, 3, grey.rgba, 1);
  ASSERT_TRUE(flat) << flat.error();
  EXPECT_EQ(filters_used(*flat, 4, 3).to_string(), "00111");
}

TEST(PngBands, RefusesAPictureWithoutPixels) {
  EXPECT_EQ(write_png_in_bands(0, 5, {}, 1).error(), "Image width is zero in IHDR");
  EXPECT_EQ(write_png_in_bands(5, 0, {}, 1).error(), "Image height is zero in IHDR");
  const Bytes short_rows(5 * 5 * 4 - 1);
  EXPECT_EQ(write_png_in_bands(5, 5, short_rows, 1).error(), "rows shorter than the picture");
}

// The file reaches the sink band by band, in order, while later bands are still to be compressed: with
// more bands than may be on their way at once, the first IDAT is in the sink before the last row is
// readied. The pieces make the same file as the one made in memory.
TEST(PngBands, TheSinkHasTheFirstBandsBeforeTheLastIsCompressed) {
  const std::uint32_t width = 256, rows_per_band = 1023;  // a 1 MiB band of 1025-byte filtered rows
  const auto on_their_way = std::uint32_t(2 * tbb::this_task_arena::max_concurrency());
  const std::uint32_t height = rows_per_band * (on_their_way + 2);
  const Raster picture = mixed_picture(width, height);
  Bytes streamed;
  std::atomic<bool> idat_in_sink = false, idat_before_last_row = false;
  const auto ready = [&](std::uint32_t, std::uint32_t end) {
    if (end == height) idat_before_last_row = idat_in_sink.load();
  };
  const auto sink = [&](std::span<const std::uint8_t> bytes) {
    streamed.insert(streamed.end(), bytes.begin(), bytes.end());
    if (std::string_view(reinterpret_cast<const char*>(streamed.data()), streamed.size()).find("IDAT") !=
        std::string_view::npos)
      idat_in_sink = true;
    return true;
  };
  const auto size = write_png_in_bands(width, height, picture.rgba, 1, ready, sink);
  ASSERT_TRUE(size) << size.error();
  EXPECT_TRUE(idat_before_last_row);
  EXPECT_EQ(*size, streamed.size());
  EXPECT_TRUE(streamed == *write_png_in_bands(width, height, picture.rgba, 1));
}

// A sink that refuses stops the encoding: it is not called again, the error says why, and what it had
// taken is the start of the file.
TEST(PngBands, ASinkThatRefusesStopsTheEncoding) {
  const Raster picture = mixed_picture(300, 5000);
  const Bytes whole = *write_png_in_bands(300, 5000, picture.rgba, 1);
  for (const int taken : {0, 1, 4}) {
    SCOPED_TRACE(taken);
    Bytes streamed;
    int calls = 0;
    const auto sink = [&](std::span<const std::uint8_t> bytes) {
      if (++calls > taken) return false;
      streamed.insert(streamed.end(), bytes.begin(), bytes.end());
      return true;
    };
    const auto size = write_png_in_bands(300, 5000, picture.rgba, 1, {}, sink);
    ASSERT_FALSE(size);
    EXPECT_EQ(size.error(), "the PNG's bytes could not be written");
    EXPECT_EQ(calls, taken + 1);
    EXPECT_TRUE(std::equal(streamed.begin(), streamed.end(), whole.begin()));
  }
}

// Rows handed over unfinished (scrambled here) and finished only when asked: the file is the same as
// for the finished picture, so no row was read before it was finished, and each was finished once.
// The wide picture has a band per row, whose rows read before their own reach two bands up.
TEST(PngBands, RowsFinishedOnDemandGiveTheSameFile) {
  const struct { std::uint32_t width, height; } sizes[] = {{5, 5}, {600, 1400}, {300000, 4}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const Raster finished = mixed_picture(size.width, size.height);
    Bytes working = finished.rgba;
    for (std::uint8_t& byte : working) byte ^= 0xa5;
    std::vector<std::atomic<int>> times(size.height);
    const std::size_t row_bytes = std::size_t{size.width} * 4;
    const auto finish = [&](std::uint32_t first, std::uint32_t end) {
      for (std::uint32_t y = first; y < end; ++y) {
        times[y] += 1;
        for (std::size_t i = y * row_bytes; i < (y + 1) * row_bytes; ++i) working[i] ^= 0xa5;
      }
    };
    const auto whole = write_png_in_bands(size.width, size.height, finished.rgba, 6);
    const auto on_demand = write_png_in_bands(size.width, size.height, working, 6, finish);
    ASSERT_TRUE(whole && on_demand);
    EXPECT_TRUE(*whole == *on_demand);
    for (std::uint32_t y = 0; y < size.height; ++y) EXPECT_EQ(times[y], 1) << "row " << y;
  }
}

}  // namespace
}  // namespace lv_engine::encode
