#include "lv_engine/png_read.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "test_pictures.hpp"

namespace lv_engine {
namespace {

TEST(PngReader, PixelsComeAsStoredWithoutOrientation) {
  const Raster stored = test::gradient(5, 3, 200);
  const test::Bytes png = test::png_bytes(stored, {.exif = test::exif_with_orientation(6)});
  auto reader = PngReader::open(png);
  ASSERT_TRUE(reader) << reader.error().text();
  EXPECT_EQ(reader->width(), 5u);
  EXPECT_EQ(reader->height(), 3u);
  auto pixels = reader->read_pixels();
  ASSERT_TRUE(pixels) << pixels.error().text();
  EXPECT_EQ(pixels->width, 5u);
  EXPECT_EQ(pixels->height, 3u);
  EXPECT_EQ(pixels->rgba, stored.rgba);
}

TEST(PngReader, TheHeaderIsReadWithoutThePixels) {
  // A header promising 60000 x 60000 over a file of a few bytes: the size is there to refuse.
  const test::Bytes lying = test::with_png_size(test::png_bytes(test::gradient(4, 4)), 60000, 60000);
  auto reader = PngReader::open(lying);
  ASSERT_TRUE(reader) << reader.error().text();
  EXPECT_EQ(reader->width(), 60000u);
  EXPECT_EQ(reader->height(), 60000u);

  auto not_png = PngReader::open(test::jpeg_bytes(test::gradient(4, 4)));
  ASSERT_FALSE(not_png);
  EXPECT_TRUE(not_png.error().text().starts_with("decode failed: png: ")) << not_png.error().text();
}

// Bytes handed over only as the reader asks for them, `step` at a time and never past `stop`; the rest
// of the room holds a filler, so a read of anything not yet reported would show.
class Trickle {
 public:
  Trickle(const test::Bytes& source, std::size_t step, std::size_t stop)
      : source_(source), room_(source.size(), 0xEE), step_(step), stop_(stop) {}
  std::span<const std::uint8_t> room() const { return room_; }
  std::size_t operator()(std::size_t wanted) {
    const std::size_t steps = (std::max(wanted, given_ + 1) + step_ - 1) / step_;
    const std::size_t until = std::min({steps * step_, stop_, source_.size()});
    for (; given_ < until; ++given_) room_[given_] = source_[given_];
    return given_;
  }

 private:
  const test::Bytes& source_;
  test::Bytes room_;
  std::size_t step_;
  std::size_t stop_;
  std::size_t given_ = 0;
};

// What a reader makes of bytes: the picture, or the error of the header or of the pixels.
std::string outcome(std::expected<PngReader, EngineError> reader) {
  if (!reader) return "open: " + reader.error().text();
  auto pixels = reader->read_pixels();
  if (!pixels) return "pixels: " + pixels.error().text();
  return std::to_string(pixels->width) + "x" + std::to_string(pixels->height) + " " +
         std::to_string(std::hash<std::string_view>{}(
             std::string_view(reinterpret_cast<const char*>(pixels->rgba.data()), pixels->rgba.size())));
}

// Bytes that stop arriving after n are read exactly as the first n bytes held in memory, wherever the
// stop falls: in the signature, in a chunk before the pixels, in the pixels, or not at all.
TEST(PngReader, BytesStillArrivingAreReadAsTheBytesThatCame) {
  const Raster picture = test::gradient(61, 47);
  const struct {
    const char* what;
    test::Bytes png;
  } files[] = {
      {"plain", test::png_bytes(picture)},
      {"with a chunk before the pixels", test::png_bytes(picture, {.exif = test::exif_with_orientation(3)})},
      {"interlaced", test::png_bytes(picture, {.interlaced = true})},
  };
  for (const auto& file : files) {
    const std::size_t size = file.png.size();
    for (const std::size_t stop :
         {std::size_t{5}, std::size_t{40}, std::size_t{70}, size / 2, size - 5, size}) {
      for (const std::size_t step : {std::size_t{1}, std::size_t{4096}}) {
        SCOPED_TRACE(std::string(file.what) + ", stop " + std::to_string(stop) + ", step " +
                     std::to_string(step));
        Trickle trickle(file.png, step, stop);
        const std::string arriving = outcome(PngReader::open(trickle.room(), std::ref(trickle)));
        EXPECT_EQ(arriving, outcome(PngReader::open(std::span(file.png).first(stop))));
        if (stop == size) {
          EXPECT_EQ(arriving, outcome(PngReader::open(test::png_bytes(picture)))) << "the whole picture";
        }
      }
    }
  }
}

}  // namespace
}  // namespace lv_engine
