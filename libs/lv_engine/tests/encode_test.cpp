/*
 * Checks the encoder from the outside: pictures built in memory are encoded to each export kind,
 * and the bytes are decoded again to compare size, MIME type and, where nothing may be lost,
 * pixels. Separate cases pin the blending over white, the clamping of quality, and the exact error
 * texts for rasters that cannot be written. The last test covers the choice of kind and quality
 * from a file name. Loops over kinds use SCOPED_TRACE, so a failure names the kind or path it
 * belongs to.
 */
#include "lv_engine/encode.hpp"

#include <gtest/gtest.h>

#include "lv_engine/decode.hpp"
#include "test_pictures.hpp"

namespace lv_engine::encode {
namespace {

using test::Bytes;

// A picture with every alpha level along its rows and colours that differ under transparency.
Raster translucent_gradient(std::uint32_t width, std::uint32_t height) {
  Raster r = test::gradient(width, height);
  // The alpha sum wraps at 256: at x 36, y 22 it is 274 and is stored as 18. A step of 7 per
  // column needs at least 7 rows to leave no gaps, so 37x23 covers all values from 0 to 255.
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      r.rgba[(std::size_t{y} * width + x) * 4 + 3] = std::uint8_t(x * 7 + y);
  return r;
}

TEST(Encode, EveryKindDecodesBackToItsSize) {
  const Raster source = translucent_gradient(37, 23);
  Raster over_white{source.width, source.height, {}};
  // Turns the three-byte pixels back into RGBA by adding an opaque 255 after every third byte,
  // which is the form a decoded BMP is compared in.
  for (std::size_t i = 0; const std::uint8_t v : to_rgb_over_white(source.rgba)) {
    over_white.rgba.push_back(v);
    if (++i % 3 == 0) over_white.rgba.push_back(255);
  }
  struct Case {
    ExportKind kind;
    std::string_view mime;
    const Raster* exact;  // the pixels a lossless kind must give back, or null
  };
  const Case cases[] = {
      {ExportKind::WebpLossless, "image/webp", &source}, {ExportKind::WebpLossy, "image/webp", nullptr},
      {ExportKind::Png, "image/png", &source},           {ExportKind::PngPalette, "image/png", nullptr},
      {ExportKind::Jpeg, "image/jpeg", nullptr},         {ExportKind::Tiff, "image/tiff", &source},
      {ExportKind::Bmp, "image/bmp", &over_white},
  };
  for (const Case& c : cases) {
    // Two kinds share image/webp and two share image/png, so the MIME type alone would not tell
    // which case failed; the kind is traced as well.
    SCOPED_TRACE(c.mime);
    SCOPED_TRACE(int(c.kind));
    auto encoded = encode_with_mime(source, {c.kind, 90});
    ASSERT_TRUE(encoded) << encoded.error().text();
    EXPECT_EQ(encoded->mime, c.mime);
    const Raster back = test::decoded(encoded->bytes);
    EXPECT_EQ(back.width, source.width);
    EXPECT_EQ(back.height, source.height);
    if (c.exact != nullptr) {
      EXPECT_TRUE(back.rgba == c.exact->rgba);
    }
    // Both entry points must give identical bytes for the same options, which also requires
    // encoding to be repeatable.
    auto plain = encode(source, {c.kind, 90});
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, encoded->bytes);
  }
}

TEST(Encode, CompositionOverWhite) {
  const std::uint8_t rgba[] = {0, 0, 0, 128, 10, 20, 30, 0, 10, 20, 30, 255, 200, 100, 0, 64};
  // Each channel is (c * a + 255 * (255 - a)) / 255. For 200 at alpha 64 that is (12800 + 48705) /
  // 255 = 241, and black at alpha 128 gives 127. Alpha 0 gives white whatever the colour, and
  // alpha 255 keeps the colour.
  const std::vector<std::uint8_t> expected = {127, 127, 127, 255, 255, 255, 10, 20, 30, 241, 216, 191};
  EXPECT_EQ(to_rgb_over_white(rgba), expected);

  // A fully transparent picture is white in both kinds without alpha.
  Raster clear = test::gradient(16, 16, 0);
  for (ExportKind kind : {ExportKind::Jpeg, ExportKind::Bmp}) {
    SCOPED_TRACE(int(kind));
    auto bytes = encode(clear, {kind, 90});
    ASSERT_TRUE(bytes);
    // The limit of 254 rather than 255 leaves room for JPEG rounding. The loop also visits the
    // alpha bytes, so the decoded picture must be opaque too.
    for (std::uint8_t v : test::decoded(*bytes).rgba) EXPECT_GE(v, 254);
  }
}

TEST(Encode, QualityIsClampedToOneToHundred) {
  const Raster source = test::gradient(64, 48);
  for (ExportKind kind : {ExportKind::Jpeg, ExportKind::WebpLossy}) {
    SCOPED_TRACE(int(kind));
    EXPECT_EQ(*encode(source, {kind, 0}), *encode(source, {kind, 1}));
    EXPECT_EQ(*encode(source, {kind, 150}), *encode(source, {kind, 100}));
    // Without this check the two equalities above would also hold for an encoder that ignores
    // quality altogether.
    EXPECT_NE(*encode(source, {kind, 1}), *encode(source, {kind, 100}));
  }
}

TEST(Encode, RefusesARasterWhosePixelsDoNotMatchItsSize) {
  Raster short_one = test::gradient(5, 5);
  // One byte short is enough: 5x5 needs 100 bytes and 99 remain. Every kind must give the same
  // error text, with no codec name in it.
  short_one.rgba.pop_back();
  for (ExportKind kind : {ExportKind::WebpLossless, ExportKind::WebpLossy, ExportKind::Png,
                          ExportKind::PngPalette, ExportKind::Jpeg, ExportKind::Tiff, ExportKind::Bmp}) {
    SCOPED_TRACE(int(kind));
    auto bytes = encode(short_one, {kind, 90});
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().text(), "encode failed: raster size mismatch");
  }
}

// A BMP header holds signed 32-bit sides and a 32-bit file size; a picture beyond them is refused
// rather than written with a header that lies.
TEST(Encode, BmpBeyondItsHeaderIsRefused) {
  // 0x80000000 is 2147483648, one more than a signed 32-bit side can hold. With a height of 0 the
  // empty pixel buffer matches the size, so the refusal comes from the BMP limit and not from the
  // size mismatch, and no huge buffer is needed.
  const Raster too_wide{0x80000000u, 0, {}};
  auto bytes = encode(too_wide, {ExportKind::Bmp, 90});
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().text(), "encode failed: bmp: 2147483648x0 is too large for a BMP file");
}

TEST(Encode, WebpSideLimit) {
  // One pixel over the limit is refused and 16383 is accepted, so the boundary is held from both
  // sides. A single row keeps the buffer at 64 KiB.
  const Raster wide{16384, 1, std::vector<std::uint8_t>(16384 * 4, 255)};
  for (ExportKind kind : {ExportKind::WebpLossless, ExportKind::WebpLossy}) {
    auto refused = encode(wide, {kind, 90});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "encode failed: WebP supports at most 16383 px per side");
    const Raster widest{16383, 1, std::vector<std::uint8_t>(16383 * 4, 255)};
    EXPECT_TRUE(encode(widest, {kind, 90}));
  }
}

TEST(Encode, FormatForPath) {
  struct Case {
    const char* path;
    std::optional<ExportKind> kind;
  };
  // Only the last extension counts, in any letter case, and a dot in a folder name does not
  // matter. A bare ".png" is a name without an extension, and non-ASCII bytes must simply fail to
  // match.
  const Case cases[] = {
      {"a.png", ExportKind::Png},        {"a.JPEG", ExportKind::Jpeg}, {"dir.x/a.jpg", ExportKind::Jpeg},
      {"a.webp", ExportKind::WebpLossy}, {"a.TiF", ExportKind::Tiff},  {"a.tiff", ExportKind::Tiff},
      {"a.bmp", ExportKind::Bmp},        {"a.gif", std::nullopt},      {"noextension", std::nullopt},
      {"a.png.txt", std::nullopt},       {".png", std::nullopt},       {"a.p\xc3\xa9ng", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto format = export_format_for_path(c.path);
    ASSERT_EQ(format.has_value(), c.kind.has_value());
    // The assertion above has made both sides agree, so past this point c.kind holds a value and
    // can be dereferenced.
    if (!format) continue;
    EXPECT_EQ(format->kind, *c.kind);
    EXPECT_EQ(format->quality, 90);
  }
}

}  // namespace
}  // namespace lv_engine::encode
