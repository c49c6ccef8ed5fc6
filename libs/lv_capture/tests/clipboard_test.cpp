/*
 * Tests the conversion of clipboard pixels with a fake reader that returns a prepared answer, so
 * no real clipboard is touched. Buffers are filled with counting bytes, which makes a wrongly
 * dropped or shifted byte visible in the comparison. The cases cover an empty clipboard, reader
 * errors, buffers that do or do not fit the stated size, and padded rows.
 */
#include "lv_capture/clipboard.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace lv_capture {
namespace {

class FakeReader : public ClipboardReader {
 public:
  explicit FakeReader(std::expected<std::optional<ClipboardPixels>, ClipboardFault> answer)
      : answer_(std::move(answer)) {}
  // Returns a copy, so one reader can be asked more than once even though clipboard_image moves
  // the bytes out.
  std::expected<std::optional<ClipboardPixels>, ClipboardFault> picture() override { return answer_; }

 private:
  std::expected<std::optional<ClipboardPixels>, ClipboardFault> answer_;
};

// Bytes 1, 2, 3 and so on: the byte at offset n is n + 1, up to 255, where it wraps to 0.
std::vector<std::uint8_t> counting(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

std::expected<std::optional<Picture>, CaptureError> read(ClipboardPixels pixels) {
  FakeReader reader(std::optional<ClipboardPixels>(std::move(pixels)));
  return clipboard_image(reader);
}

TEST(ClipboardImage, TextOnlyGivesNoPicture) {
  FakeReader reader(std::optional<ClipboardPixels>{});
  auto image = clipboard_image(reader);
  // The outer value says that the read succeeded, the inner one that there was no picture.
  ASSERT_TRUE(image);
  EXPECT_FALSE(*image);
}

TEST(ClipboardImage, ReaderFailuresAreFailedWithTheirStage) {
  FakeReader closed(std::unexpected(ClipboardFault{ClipboardFault::Kind::unavailable, "no display"}));
  EXPECT_EQ(clipboard_image(closed).error(), CaptureError::failed("clipboard unavailable: no display"));
  // text() puts its own prefix before the message, while the comparison above sees the message
  // without it.
  EXPECT_EQ(clipboard_image(closed).error().text(), "capture failed: clipboard unavailable: no display");
  FakeReader refused(std::unexpected(ClipboardFault{ClipboardFault::Kind::refused, "timed out"}));
  EXPECT_EQ(clipboard_image(refused).error(), CaptureError::failed("clipboard read failed: timed out"));
}

TEST(ClipboardImage, ChecksTheBufferAgainstTheSize) {
  const CaptureError mismatch = CaptureError::failed("pixel buffer does not match the image size");
  // A row of 3 pixels takes 12 bytes. With 10-byte rows only 10 + 12 = 22 bytes are needed, so 24
  // would be enough and it is the row check that refuses them. In the last case the byte count
  // goes beyond 64 bits, which must be refused and not wrap to a small number.
  const struct {
    ClipboardPixels pixels;
    bool accepted;
  } cases[] = {
      {{3, 2, 12, counting(24)}, true},
      {{3, 2, 12, counting(23)}, false},  // one byte short
      {{3, 2, 12, counting(25)}, true},   // one byte more: dropped
      {{0, 0, 0, {}}, true},              // an empty picture is a picture
      {{3, 2, 10, counting(24)}, false},  // rows that overlap
      {{0xFFFFFFFF, 0xFFFFFFFF, std::size_t{0xFFFFFFFF} * 4, counting(16)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.pixels.width << "x" << c.pixels.height << " in " << c.pixels.bytes.size());
    // Passes a copy, so the case's own pixels are still there to compare with.
    auto image = read(c.pixels);
    if (!c.accepted) {
      ASSERT_FALSE(image);
      EXPECT_EQ(image.error(), mismatch);
      continue;
    }
    ASSERT_TRUE(image && *image);
    EXPECT_EQ((*image)->width, c.pixels.width);
    EXPECT_EQ((*image)->height, c.pixels.height);
    // The first width × height × 4 bytes are expected unchanged, which also shows that the extra
    // byte is gone.
    EXPECT_EQ((*image)->rgba,
              std::vector<std::uint8_t>(c.pixels.bytes.begin(),
                                        c.pixels.bytes.begin() + c.pixels.width * c.pixels.height * 4));
  }
}

TEST(ClipboardImage, RepacksPaddedRows) {
  // Two 2-pixel rows padded to 12 bytes; the last row ends after its pixels, as toolkits hand it over.
  auto image = read({2, 2, 12, counting(20)});
  ASSERT_TRUE(image && *image);
  std::vector<std::uint8_t> expected = counting(8);
  // The second row starts at offset 12, where the byte is 13; the padding bytes 9 to 12 must be
  // gone.
  for (std::uint8_t b = 13; b <= 20; ++b) expected.push_back(b);
  EXPECT_EQ((*image)->rgba, expected);

  // One byte less than the 12 + 8 = 20 needed cuts into the last pixel.
  EXPECT_FALSE(read({2, 2, 12, counting(19)}));
}

}  // namespace
}  // namespace lv_capture
