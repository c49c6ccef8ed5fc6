/*
 * Checks what decode_bytes and decode_file give back for each kind of input: pixels, reported
 * source facts, or the exact error text. Most inputs are encoded in memory from a generated
 * gradient whose pixel values are known, then decoded with the usual settings or with a tight
 * pixel limit. Tests that depend on a file name write a temporary file first, since the extension
 * matters only to decode_file. The layered document and video test installs process-wide readers
 * and has to remove them again. The last test runs the decode in a child process.
 */
#include "lv_engine/decode.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "lv_engine/decode_routes.hpp"
#include "decode_probe.hpp"
#include "lv_test/child_run.hpp"
#include "test_pictures.hpp"

namespace lv_engine {
namespace {

using test::Bytes;

// The default settings, whose pixel limit is 268435456 (16384 x 16384), as the refusal text for a
// 20000 x 20000 header shows.
const DecodeSettings kUsual{};

// Returns null when the error is of another kind. The pointer leads into `e`, so it must not
// outlive the error.
const EngineError::Unsupported* unsupported(const EngineError& e) {
  return std::get_if<EngineError::Unsupported>(&e.value());
}

// One source picture is written in each layout and a single pixel is followed through. Grey
// layouts must repeat the red value 7 in all three channels, and 16-bit files must come back as
// the same 8-bit values.
TEST(Decode, PngColourTypesAndDepths) {
  const Raster source = test::gradient(9, 5, 200);
  struct Case {
    const char* name;
    test::PngOptions options;
    bool has_alpha;
    int depth;
  };
  const Case cases[] = {
      {"RGB 8", {.color_type = 2}, false, 8},
      {"RGBA 8", {.color_type = 6}, true, 8},
      {"RGB 16", {.color_type = 2, .bit_depth = 16}, false, 16},
      {"RGBA 16", {.color_type = 6, .bit_depth = 16}, true, 16},
      {"grey 1", {.color_type = 0, .bit_depth = 1}, false, 1},
      {"grey 8", {.color_type = 0}, false, 8},
      {"grey+alpha 8", {.color_type = 4}, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_bytes(test::png_bytes(source, c.options), kUsual);
    ASSERT_TRUE(decoded) << decoded.error().text();
    const Raster& r = decoded->raster;
    EXPECT_EQ(decoded->source.format, "png");
    EXPECT_EQ(decoded->source.has_alpha, c.has_alpha);
    EXPECT_EQ(decoded->source.source_bit_depth, c.depth);
    ASSERT_EQ(r.width, 9u);
    ASSERT_EQ(r.height, 5u);
    ASSERT_EQ(r.rgba.size(), 9u * 5 * 4);
    const std::uint8_t* p = &r.rgba[(2 * 9 + 7) * 4];  // source pixel (7, 2) = (7, 2, 9, 200)
    const bool grey = c.options.color_type == 0 || c.options.color_type == 4;
    // One bit cannot hold the value 7, so for that depth only the alpha is checked.
    if (c.depth >= 8) {
      EXPECT_EQ(p[0], 7);
      EXPECT_EQ(p[1], grey ? 7 : 2);
      EXPECT_EQ(p[2], grey ? 7 : 9);
    }
    EXPECT_EQ(p[3], c.has_alpha ? 200 : 255);
  }
}

// Orientations 6 and 8 are quarter turns, so a stored 40 x 30 picture comes out 30 x 40. The
// corner test reads pixel 29 of the first row, the last one of the turned picture, and allows
// values up to 7 because JPEG is lossy.
TEST(Decode, JpegOrientationSwapsTheSides) {
  const Raster stored = test::gradient(40, 30);
  auto decoded = decode_bytes(test::jpeg_bytes(stored, {.exif = test::exif_with_orientation(6)}), kUsual);
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->raster.width, 30u);
  EXPECT_EQ(decoded->raster.height, 40u);
  EXPECT_EQ(decoded->source.exif_orientation, 6);
  EXPECT_EQ(decoded->source.format, "jpeg");
  // The stored top-left corner (dark) ends at the top right after a quarter turn clockwise.
  EXPECT_LT(decoded->raster.rgba[(29) * 4], 8);

  // The same tag inside a PNG has to be honoured too, here with the opposite turn.
  auto png = decode_bytes(test::png_bytes(stored, {.exif = test::exif_with_orientation(8)}), kUsual);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->source.exif_orientation, 8);
  EXPECT_EQ(png->raster.width, 30u);
}

// EXIF defines orientations 1 to 8. A 9 is reported as 1 and the sides stay as stored.
TEST(Decode, OutOfRangeOrientationCountsAsNone) {
  auto decoded =
      decode_bytes(test::jpeg_bytes(test::gradient(4, 2), {.exif = test::exif_with_orientation(9)}), kUsual);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->source.exif_orientation, 1);
  EXPECT_EQ(decoded->raster.width, 4u);
}

// Every codec reads the size from its header and is held to the limit there; a picture of exactly
// the limit passes.
TEST(Decode, PixelLimitForEveryCodec) {
  // 12 x 10 is 120 pixels, so a limit of 120 is just enough and 119 is one too few.
  const Raster source = test::gradient(12, 10);
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"png", test::png_bytes(source)},
      {"jpeg", test::jpeg_bytes(source)},
      {"webp", test::webp_lossless_bytes(source)},
      {"bmp", test::bmp24_bytes(source)},
      {"gif", test::gif_bytes(source)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto exact = decode_bytes(c.file, {.max_pixels = 120});
    ASSERT_TRUE(exact) << exact.error().text();
    // The case name doubles as the format string the decoder must report.
    EXPECT_EQ(exact->source.format, c.name);
    auto over = decode_bytes(c.file, {.max_pixels = 119});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(), "image too large: 12x10 exceeds 119 pixels");
  }
}

// 20000 x 20000 is 400000000 pixels, over the usual limit, and the error quotes the declared size
// although the file holds only 4 x 4. The second header, 5000 x 5000 or 25000000 pixels, passes
// the limit, so the decode gets as far as the missing data.
TEST(Decode, LyingHeaderIsRefusedBeforeAnyPixelMemory) {
  const Bytes png = test::with_png_size(test::png_bytes(test::gradient(4, 4)), 20000, 20000);
  auto decoded = decode_bytes(png, kUsual);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().text(), "image too large: 20000x20000 exceeds 268435456 pixels");

  // Within the limit but with the pixels missing: a decode error, not a crash.
  auto short_of_data =
      decode_bytes(test::with_png_size(test::png_bytes(test::gradient(4, 4)), 5000, 5000), kUsual);
  ASSERT_FALSE(short_of_data);
  EXPECT_TRUE(std::holds_alternative<EngineError::Decode>(short_of_data.error().value()));
}

// The noise starts with the bytes 11, 48, 85, which match no known signature. Content wins when it
// is recognised, so a PNG named .jpg decodes as PNG. Otherwise the extension picks the codec, and
// noise named .png fails inside the PNG decoder instead of being called unsupported.
TEST(Decode, KindComesFromContentThenExtension) {
  const Bytes png = test::png_bytes(test::gradient(3, 3));
  Bytes noise(300);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 37 + 11);

  auto as_jpg = decode_file(test::write_temp("picture.jpg", png), kUsual);
  ASSERT_TRUE(as_jpg) << as_jpg.error().text();
  EXPECT_EQ(as_jpg->source.format, "png");
  EXPECT_EQ(as_jpg->source.file_size, png.size());

  auto noise_png = decode_file(test::write_temp("noise.png", noise), kUsual);
  ASSERT_FALSE(noise_png);
  EXPECT_TRUE(noise_png.error().text().starts_with("decode failed: png: ")) << noise_png.error().text();

  auto noise_unknown = decode_file(test::write_temp("noise.xyz", noise), kUsual);
  ASSERT_FALSE(noise_unknown);
  EXPECT_EQ(noise_unknown.error().text(), "unsupported format: unrecognized image format");

  // Bytes alone never fall back on an extension.
  auto bytes_only = decode_bytes(noise, kUsual);
  ASSERT_FALSE(bytes_only);
  EXPECT_EQ(bytes_only.error().text(), "unsupported format: unrecognized image format");
}

TEST(Decode, RecognisedButRefusedKinds) {
  // The box declares 28 bytes but only 16 are given, so the kind has to be told from the "ftyp"
  // mark and the brand after it.
  Bytes avif{0, 0, 0, 0x1c, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0};
  auto a = decode_bytes(avif, kUsual);
  ASSERT_FALSE(a);
  ASSERT_NE(unsupported(a.error()), nullptr);
  EXPECT_EQ(unsupported(a.error())->what, "Avif is not supported");

  // These bytes carry no signature, so the kind comes from the extension, which is matched here in
  // capitals.
  Bytes tga(64, 0);
  tga[2] = 2;
  auto t = decode_file(test::write_temp("picture.TGA", tga), kUsual);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().text(), "unsupported format: Tga is not supported");

  auto p = decode_bytes(Bytes{'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 0, 0, 0}, kUsual);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().text(), "unsupported format: Pnm is not supported");
}

TEST(Decode, MissingFileIsAnIoError) {
  auto decoded = decode_file(std::filesystem::path(::testing::TempDir()) / "no-such-picture.png", kUsual);
  ASSERT_FALSE(decoded);
  // The expected text is built with strerror because its wording differs between platforms.
  EXPECT_EQ(decoded.error().text(), std::string("io error: ") + std::strerror(ENOENT));
}

// Layered documents and videos go to readers other components install; without one they are unreadable.
TEST(Decode, LayeredDocumentAndVideoRoutes) {
  const auto ora = test::write_temp("doc.ORA", Bytes(10, 0));
  const auto mov = test::write_temp("clip.MOV", Bytes(20, 0));
  // This half needs both readers to be unset, so it must come before they are installed.
  for (const auto& path : {ora, mov}) {
    auto refused = decode_file(path, kUsual);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), std::string("io error: ") + std::strerror(ENOTSUP));
  }

  // The files hold only zero bytes, so the extension alone chooses the reader, and the stubs
  // return pictures of different sizes to show which one was called.
  set_layered_document_reader(
      [](const std::filesystem::path&, const DecodeSettings&) -> std::expected<Raster, EngineError> {
        return test::gradient(6, 4);
      });
  set_video_poster_reader(
      [](const std::filesystem::path&, const DecodeSettings&) -> std::expected<Raster, EngineError> {
        return test::gradient(8, 8);
      });
  auto doc = decode_file(ora, kUsual);
  auto clip = decode_file(mov, kUsual);
  // The stub returns 8 x 8, 64 pixels, so a limit of 63 shows that a reader's picture is held to
  // the limit as well.
  auto clip_too_large = decode_file(mov, {.max_pixels = 63});
  // Both readers are removed before the first ASSERT below. A failed ASSERT returns at once and
  // would leave the stubs in place for later tests.
  set_layered_document_reader(nullptr);
  set_video_poster_reader(nullptr);

  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->source.format, "ora");
  EXPECT_TRUE(doc->source.has_alpha);
  EXPECT_EQ(doc->source.file_size, 10u);
  EXPECT_EQ(doc->raster.width, 6u);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->source.format, "mov");
  // Both stubs draw with the same generator, so the differing alpha flags follow the kind of file,
  // not the pixels.
  EXPECT_FALSE(clip->source.has_alpha);
  ASSERT_FALSE(clip_too_large);
  EXPECT_EQ(clip_too_large.error().text(), "image too large: 8x8 exceeds 63 pixels");
}

TEST(Decode, SvgFromBytesAndFromFiles) {
  // A byte order mark, a space and a newline precede the root element, and the content must still
  // be recognised as SVG.
  const std::string svg = "\xEF\xBB\xBF \n<svg xmlns='http://www.w3.org/2000/svg' width='10' height='5'/>";
  const Bytes bytes(svg.begin(), svg.end());
  auto from_bytes = decode_bytes(bytes, kUsual);
  ASSERT_TRUE(from_bytes) << from_bytes.error().text();
  EXPECT_EQ(from_bytes->source.format, "svg");
  EXPECT_EQ(from_bytes->source.file_size, bytes.size());
  EXPECT_TRUE(from_bytes->source.has_alpha);
  // The drawing is enlarged so that its longer side is 2048: 10 x 5 becomes 2048 x 1024.
  EXPECT_EQ(from_bytes->raster.width, 2048u);
  EXPECT_EQ(from_bytes->raster.height, 1024u);

  auto from_file = decode_file(test::write_temp("drawing.SVG", bytes), kUsual);
  ASSERT_TRUE(from_file) << from_file.error().text();
  EXPECT_EQ(from_file->source.format, "svg");
}

}  // namespace
}  // namespace lv_engine

// Covers the whole path through the probe: its arguments, its exit code, its printed size and its
// memory report. A child that is killed after 30 seconds has no exit code, so the comparison with
// 0 fails then too.
TEST(DecodeInOwnProcess, ReportsThePictureAndWhatItCost) {
  const auto path = lv_engine::test::write_temp("probe.png", lv_engine::test::png_bytes(lv_engine::test::gradient(300, 200)));
  const lv_test::ChildRun run =
      lv_test::run_child(lv_engine::test::decode_probe({"decode", path.string()}), std::chrono::seconds(30));
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "300 200\n");
  EXPECT_GT(run.peak_rss_bytes, 0u);
}
