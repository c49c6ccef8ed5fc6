/*
 * Checks that a picture's size can be told from its header alone, as it will look once its
 * orientation is applied. The first test writes small files of many formats and compares the
 * sides, with no value expected where the header is unknown, cut short or claims a zero side. The
 * second makes sure that paths which are not regular files give no value and do not block the
 * caller.
 */
#include "lv_engine/header_size.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "test_pictures.hpp"

namespace lv_engine {
namespace {

using Sides = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

TEST(UprightHeaderSize, ReadsTheHeaderAndTurnsQuarterOrientations) {
  const Raster stored = test::gradient(40, 30);
  const test::Bytes png = test::png_bytes(stored);
  // Metadata that pushes the frame header past the first 64 KiB, read through a small buffer first.
  test::Bytes long_exif = test::exif_with_orientation(6);
  // The two blocks of 40,000 bytes add up to more than 65,536, while each still fits a single JPEG
  // segment, whose length field has 16 bits. The orientation tag at the front stays readable, so
  // the sides are still swapped.
  long_exif.resize(long_exif.size() + 40'000);
  const test::Bytes long_metadata = test::jpeg_bytes(stored, {.exif = long_exif, .icc_profile = test::Bytes(40'000)});
  struct Case {
    const char* name;
    test::Bytes bytes;
    Sides expected;
  };
  // Orientations 6 and 8 turn 40x30 into 30x40, while 2 and 3 keep the sides. The cut PNG ends
  // after 20 bytes: 8 of signature, 8 of chunk length and type, and 4 of width, so the height is
  // missing.
  const Case cases[] = {
      {"plain.jpg", test::jpeg_bytes(stored), std::pair{40u, 30u}},
      {"turned6.jpg", test::jpeg_bytes(stored, {.exif = test::exif_with_orientation(6)}), std::pair{30u, 40u}},
      {"turned8.png", test::png_bytes(stored, {.exif = test::exif_with_orientation(8)}), std::pair{30u, 40u}},
      {"half3.jpg", test::jpeg_bytes(stored, {.exif = test::exif_with_orientation(3)}), std::pair{40u, 30u}},
      {"mirror2.jpg", test::jpeg_bytes(stored, {.exif = test::exif_with_orientation(2)}), std::pair{40u, 30u}},
      {"long-metadata.jpg", long_metadata, std::pair{30u, 40u}},
      // The content decides, whatever the name says.
      {"png-named.jpg", png, std::pair{40u, 30u}},
      {"tiff.bin", test::tiff_bytes(stored), std::pair{40u, 30u}},
      {"gif.gif", test::gif_bytes(stored), std::pair{40u, 30u}},
      {"webp.webp", test::webp_lossless_bytes(stored), std::pair{40u, 30u}},
      {"bmp.bmp", test::bmp24_bytes(stored), std::pair{40u, 30u}},
      {"doc.pdf", test::Bytes{'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'}, std::nullopt},
      {"cut.png", test::Bytes(png.begin(), png.begin() + 20), std::nullopt},
      {"zero-wide.png", test::with_png_size(png, 0, 30), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(upright_header_size(test::write_temp(c.name, c.bytes)), c.expected);
  }
}

TEST(UprightHeaderSize, NeverReadsWhatIsNotARegularFile) {
  const std::filesystem::path fifo = std::filesystem::path(::testing::TempDir()) / "header-size-fifo.png";
  // A pipe left by an earlier run would make mkfifo fail with EEXIST.
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A pipe without a writer would block a plain open forever.
  EXPECT_EQ(upright_header_size(fifo), std::nullopt);
  // A folder and a missing path give the same empty answer as the pipe; the caller gets no reason.
  EXPECT_EQ(upright_header_size(::testing::TempDir()), std::nullopt);
  EXPECT_EQ(upright_header_size(std::filesystem::path(::testing::TempDir()) / "missing.png"), std::nullopt);
  std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace lv_engine
