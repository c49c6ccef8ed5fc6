// What a JPEG or WebP decode costs follows the picture it gives and the bytes the file holds, never
// the sizes and counts its headers claim. Pictures are made here with the encoding libraries; costs
// are measured on the decode probe, a process of its own.

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on

#include <gtest/gtest.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "codecs/codec.hpp"
#include "decode_probe.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_engine/decode.hpp"
#include "lv_engine/header_size.hpp"
#include "lv_test/child_run.hpp"
#include "test_pictures.hpp"

namespace lv_engine {
namespace {

using test::Bytes;
using test::kMiB;

// Generous for a loaded machine; a runaway decode is stopped here rather than holding up the suite.
constexpr auto kAllowed = std::chrono::seconds(60);

// Opaque, every pixel different up to 2^24 pixels, and some texture for the lossy encoders.
Raster numbered(std::uint32_t width, std::uint32_t height) {
  Raster r{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::size_t i = 0; i < r.pixel_count(); ++i) {
    const std::uint32_t v = std::uint32_t(i) | 0xff000000u;
    std::memcpy(&r.rgba[i * 4], &v, 4);
  }
  return r;
}

Raster flat(std::uint32_t width, std::uint32_t height) {
  return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 128)};
}

struct JpegEncoding {
  bool grey = false;
  bool subsampled = false;  // 4:2:0 rather than 4:4:4
  bool progressive = false;
  bool arithmetic = false;
  bool tightest = false;                // Huffman tables made for the picture
  std::vector<jpeg_scan_info> scans{};  // a progressive script of one's own when not empty
  std::uint16_t orientation = 1;
  std::size_t comment = 0;  // bytes of comment in front of the pixels
  bool comment_of_end_markers = false;  // the comment's bytes, read as data, end the file at once
};

// Through libjpeg itself, for what TurboJPEG cannot ask for: scan scripts and arithmetic coding.
Bytes jpeg_file(const Raster& picture, const JpegEncoding& e) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  errors.error_exit = [](j_common_ptr) { throw std::runtime_error("jpeg encoding failed"); };
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = picture.width;
  c.image_height = picture.height;
  c.input_components = 4;
  c.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (e.grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  if (!e.grey && !e.subsampled) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  if (e.progressive) jpeg_simple_progression(&c);
  if (!e.scans.empty()) c.scan_info = e.scans.data(), c.num_scans = int(e.scans.size());
  c.arith_code = e.arithmetic;
  c.optimize_coding = e.tightest;
  jpeg_start_compress(&c, TRUE);
  if (e.orientation != 1) {
    Bytes exif{'E', 'x', 'i', 'f', 0, 0};
    const Bytes tiff = test::exif_with_orientation(e.orientation);
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
  }
  for (std::size_t left = e.comment; left > 0;) {
    Bytes text(std::min<std::size_t>(left, 65533), 'x');
    if (e.comment_of_end_markers)
      for (std::size_t i = 0; i < text.size(); ++i) text[i] = i % 2 == 0 ? 0xff : JPEG_EOI;
    jpeg_write_marker(&c, JPEG_COM, text.data(), unsigned(text.size()));
    left -= text.size();
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(&picture.rgba[std::size_t{c.next_scanline} * picture.width * 4]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes file(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return file;
}

// Each coefficient of each component in a scan of its own, with `refinements` further scans of
// successive approximation, after one DC scan of all components.
std::vector<jpeg_scan_info> scan_per_coefficient(int components, int refinements) {
  std::vector<jpeg_scan_info> scans;
  jpeg_scan_info dc{};
  dc.comps_in_scan = components;
  for (int c = 0; c < components; ++c) dc.component_index[c] = c;
  scans.push_back(dc);
  for (int c = 0; c < components; ++c)
    for (int k = 1; k < 64; ++k)
      for (int bit = refinements; bit >= 0; --bit) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.component_index[0] = c;
        s.Ss = s.Se = k;
        s.Ah = bit == refinements ? 0 : bit + 1;
        s.Al = bit;
        scans.push_back(s);
      }
  return scans;
}

// A grey picture in two scans: all DC coefficients, a code of at least one bit for each block, then
// all AC coefficients, which a flat picture sends as runs of empty blocks.
std::vector<jpeg_scan_info> dc_then_ac() { return {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}}; }

// The frame header rewritten to claim another size; the rest of the file stays as it was.
Bytes with_jpeg_size(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
  for (std::size_t at = 2; at + 9 < jpeg.size() && jpeg[at] == 0xff;) {
    const std::uint8_t marker = jpeg[at + 1];
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
      jpeg[at + 5] = std::uint8_t(height >> 8), jpeg[at + 6] = std::uint8_t(height);
      jpeg[at + 7] = std::uint8_t(width >> 8), jpeg[at + 8] = std::uint8_t(width);
      return jpeg;
    }
    at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
  }
  throw std::runtime_error("no frame header");
}

Bytes webp_file(const Raster& picture, bool lossless) {
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = lossless;
  config.method = 0;  // the fastest: these pictures test decoding
  config.quality = lossless ? 0 : 75;
  WebPPicture p;
  WebPPictureInit(&p);
  p.use_argb = lossless;
  p.width = int(picture.width);
  p.height = int(picture.height);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  p.writer = WebPMemoryWrite;
  p.custom_ptr = &writer;
  if (!WebPPictureImportRGBA(&p, picture.rgba.data(), int(picture.width * 4)) || !WebPEncode(&config, &p))
    throw std::runtime_error("webp encoding failed");
  Bytes out(writer.mem, writer.mem + writer.size);
  WebPPictureFree(&p);
  WebPMemoryWriterClear(&writer);
  return out;
}

// An animation on a `width` x `height` canvas whose first frame is `frame` (a still WebP file) at
// (`x`, `y`), followed by a second, different frame.
Bytes animation(std::uint32_t width, std::uint32_t height, const Bytes& frame, int x, int y) {
  WebPMux* mux = WebPMuxNew();
  WebPMuxSetCanvasSize(mux, int(width), int(height));
  const WebPMuxAnimParams params{0xff0000ff, 0};  // an opaque background colour, which is only a hint
  WebPMuxSetAnimationParams(mux, &params);
  const Bytes second = test::webp_lossless_bytes(flat(2, 2));
  WebPMuxFrameInfo info{};
  info.bitstream = {frame.data(), frame.size()};
  info.x_offset = x, info.y_offset = y, info.duration = 100, info.id = WEBP_CHUNK_ANMF;
  info.dispose_method = WEBP_MUX_DISPOSE_NONE, info.blend_method = WEBP_MUX_BLEND;
  WebPMuxError pushed = WebPMuxPushFrame(mux, &info, 1);
  info.bitstream = {second.data(), second.size()};
  info.x_offset = info.y_offset = 0;
  if (pushed == WEBP_MUX_OK) pushed = WebPMuxPushFrame(mux, &info, 1);
  WebPData assembled{};
  if (pushed != WEBP_MUX_OK || WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK)
    throw std::runtime_error("webp mux failed");
  Bytes out(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return out;
}

// libwebp's own animation decoder, the reference for what the first frame looks like.
Raster first_frame_by_libwebp(const Bytes& file) {
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  const WebPData data{file.data(), file.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  WebPAnimInfo info{};
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder, &info) ||
      !WebPAnimDecoderGetNext(decoder, &canvas, &timestamp))
    throw std::runtime_error("webp animation decoding failed");
  Raster r{info.canvas_width, info.canvas_height,
           Bytes(canvas, canvas + std::size_t{info.canvas_width} * info.canvas_height * 4)};
  WebPAnimDecoderDelete(decoder);
  return r;
}

lv_test::ChildRun probe_decode(const std::string& name, const Bytes& file) {
  return lv_test::run_child(test::decode_probe({"decode", test::write_temp(name, file).string()}), kAllowed);
}

// A fault of cost shows as memory, which only a build without the address sanitizer measures truly;
// time is checked in every build.
void expect_cost_within(const lv_test::ChildRun& run, std::uint64_t bytes) {
  EXPECT_FALSE(run.timed_out);
  if (!lv_test::under_sanitizer()) {
    EXPECT_LE(run.peak_rss_bytes, bytes) << "peak " << run.peak_rss_bytes / kMiB << " MiB";
  }
}

TEST(JpegWebpCost, JpegScansAreBoundedByTheWorkTheyAddUp) {
  struct Case {
    const char* name;
    JpegEncoding encoding;
    const char* error;  // nullptr: decodes
  };
  const Case cases[] = {
      {"usual progressive", {.progressive = true}, nullptr},
      {"64 passes over a grey picture",
       {.grey = true, .progressive = true, .scans = scan_per_coefficient(1, 0)},
       nullptr},
      {"65 passes",
       {.grey = true,
        .progressive = true,
        .scans =
            [] {
              auto s = scan_per_coefficient(1, 0);
              s[1].Al = 1;  // the first coefficient in two scans
              jpeg_scan_info refine = s[1];
              refine.Ah = 1, refine.Al = 0;
              s.insert(s.begin() + 2, refine);
              return s;
            }()},
       "decode failed: jpeg: too many scans for the picture's size"},
      {"946 scans in colour",
       {.progressive = true, .scans = scan_per_coefficient(3, 4)},
       "decode failed: jpeg: too many scans for the picture's size"},
  };
  const Raster picture = numbered(256, 192);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_bytes(jpeg_file(picture, c.encoding), {});
    if (c.error == nullptr) {
      ASSERT_TRUE(decoded) << decoded.error().text();
      EXPECT_EQ(decoded->raster.width, 256u);
    } else {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error().text(), c.error);
    }
  }
}

// A small file whose frame header claims the largest JPEG: refused before the picture exists. The
// smallest real files of a size, a flat picture with the tightest coding, still decode.
TEST(JpegWebpCost, JpegClaimingMoreThanItHoldsIsRefusedCheaply) {
  struct Case {
    const char* name;
    JpegEncoding encoding;
    const char* error;
  };
  const char* kTooFew = "decode failed: jpeg: too few bytes for a 16384x16384 picture";
  const char* kArithmetic = "unsupported format: jpeg: arithmetic coding is not supported";
  const Case cases[] = {
      {"baseline", {}, kTooFew},
      {"progressive", {.progressive = true}, kTooFew},
      {"grey progressive", {.grey = true, .progressive = true}, kTooFew},
      {"grey, padded with comments", {.grey = true, .comment = 16384 * 16384 / 64 / 8}, kTooFew},
      {"arithmetic", {.arithmetic = true}, kArithmetic},
      {"arithmetic progressive", {.progressive = true, .arithmetic = true}, kArithmetic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = with_jpeg_size(jpeg_file(numbered(64, 64), c.encoding), 16384, 16384);
    const lv_test::ChildRun run = probe_decode("claims.jpg", file);
    EXPECT_EQ(run.output, std::string("error: ") + c.error + "\n");
    expect_cost_within(run, 64 * kMiB);
    // Above the pixel limit, the limit speaks first.
    auto over = decode_bytes(file, {.max_pixels = 1 << 20});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(), "image too large: 16384x16384 exceeds 1048576 pixels");
  }
  // A flat progressive picture in two scans takes hardly more than the least its size allows.
  for (const JpegEncoding& tightest :
       {JpegEncoding{.grey = true, .tightest = true},
        JpegEncoding{.grey = true, .progressive = true, .tightest = true, .scans = dc_then_ac()}}) {
    SCOPED_TRACE(tightest.progressive);
    auto decoded = decode_bytes(jpeg_file(flat(2048, 2048), tightest), {});
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->raster.pixel_count(), 2048u * 2048u);
  }
}

// The pixels are made only as the data gives them: a large progressive file whose last scan is
// broken fails before its picture exists, holding no more than its coefficients (two bytes a pixel).
TEST(JpegWebpCost, JpegFailingPartWayCostsNoPicture) {
  Bytes file = jpeg_file(flat(6000, 4000),
                         {.grey = true, .progressive = true, .tightest = true, .scans = dc_then_ac()});
  std::size_t last_scan = file.size() - 2;
  while (!(file[last_scan] == 0xff && file[last_scan + 1] == 0xda)) --last_scan;
  file[last_scan + 7] = 5, file[last_scan + 8] = 2;  // its spectral selection running backwards
  const lv_test::ChildRun run = probe_decode("broken.jpg", file);
  EXPECT_EQ(run.output, "error: decode failed: jpeg: Invalid progressive parameters Ss=5 Se=2 Ah=0 Al=0\n");
  expect_cost_within(run, 6000u * 4000u * 2 + 64 * kMiB);
}

// Cut short, a Huffman-coded file still shows what it holds, the rest grey.
TEST(JpegWebpCost, JpegCutShortShowsWhatItHolds) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive);
    const Bytes file = jpeg_file(numbered(256, 256), {.progressive = progressive});
    auto decoded = decode_bytes(std::span(file).first(file.size() * 3 / 4), {});
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->raster.rgba.size(), 256u * 256u * 4);
  }
}

// A still WebP cut short is refused before its picture exists, however large it claims to be.
TEST(JpegWebpCost, WebpCutShortIsRefusedCheaply) {
  struct Case {
    const char* name;
    bool lossless;
    std::size_t width_at;  // where the size sits in the simple format's bitstream
  };
  for (const Case& c : {Case{"lossless", true, 21}, Case{"lossy", false, 26}}) {
    SCOPED_TRACE(c.name);
    Bytes file = webp_file(numbered(64, 64), c.lossless);
    if (c.lossless) {  // 14 bits each of width - 1 and height - 1 after the signature byte
      const std::uint32_t sides = 16383 | 16383u << 14 | std::uint32_t(file[c.width_at + 3] & 0xf0) << 24;
      for (int i = 0; i < 4; ++i) file[c.width_at + i] = std::uint8_t(sides >> (8 * i));
    } else {  // 14 bits each of width and height, little-endian, no scaling
      file[c.width_at] = file[c.width_at + 2] = 0xff;
      file[c.width_at + 1] = file[c.width_at + 3] = 0x3f;
    }
    file.resize(file.size() / 2);
    const lv_test::ChildRun run = probe_decode("cut.webp", file);
    EXPECT_EQ(run.output, "error: decode failed: webp: not enough data\n");
    expect_cost_within(run, 64 * kMiB);
  }
}

// The first frame sits on a transparent canvas, exactly as libwebp's animation decoder shows it.
TEST(JpegWebpCost, WebpAnimationGivesItsFirstFrameOnTheCanvas) {
  struct Case {
    const char* name;
    Bytes frame;
    int x, y;
  };
  const Raster see_through = test::gradient(30, 20, 100);
  const Case cases[] = {
      {"whole canvas", test::webp_lossless_bytes(numbered(64, 48)), 0, 0},
      {"offset, lossless with alpha", test::webp_lossless_bytes(see_through), 10, 22},
      {"offset, lossy with alpha", webp_file(see_through, false), 34, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = animation(64, 48, c.frame, c.x, c.y);
    const Raster expected = first_frame_by_libwebp(file);
    auto decoded = decode_bytes(file, {});
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->raster.width, 64u);
    EXPECT_EQ(decoded->raster.height, 48u);
    EXPECT_TRUE(decoded->raster.rgba == expected.rgba);
  }
}

// The only picture-sized buffer is the picture itself: a tiny frame on a large canvas costs the
// canvas once.
TEST(JpegWebpCost, WebpAnimationOnALargeCanvasCostsTheCanvasOnce) {
  const Bytes file = animation(6000, 6000, test::webp_lossless_bytes(flat(2, 2)), 0, 0);
  const lv_test::ChildRun run = probe_decode("canvas.webp", file);
  EXPECT_EQ(run.output, "6000 6000\n");
  expect_cost_within(run, 6000u * 6000u * 4 * 5 / 4 + 64 * kMiB);
}

// Decoding a photo-sized picture peaks at its output and a quarter more, plus a fixed allowance,
// and plus what the format itself must hold while it decodes: a progressive JPEG's coefficients (two
// bytes a sample) and a lossless WebP's own copy of the picture (four bytes a pixel).
struct CostCase {
  const char* name;
  Bytes file;
  std::uint32_t width, height;  // as shown
  std::uint64_t held_per_pixel;
};

void expect_peak_follows_output(const CostCase& c) {
  SCOPED_TRACE(c.name);
  const lv_test::ChildRun run = probe_decode("photo", c.file);
  EXPECT_EQ(run.output, std::to_string(c.width) + " " + std::to_string(c.height) + "\n");
  const std::uint64_t pixels = std::uint64_t{c.width} * c.height;
  expect_cost_within(run, pixels * 4 * 5 / 4 + pixels * c.held_per_pixel + 64 * kMiB);
}

// Turned upright on the way; the flat picture is large enough that a second picture-sized buffer
// for its turn would break the bound.
TEST(JpegWebpCost, JpegPeakMemoryFollowsTheOutput) {
  const Raster photo = test::gradient(4000, 3000);
  const CostCase cases[] = {
      {"baseline", jpeg_file(photo, {.subsampled = true, .orientation = 6}), 3000, 4000, 0},
      {"progressive", jpeg_file(photo, {.subsampled = true, .progressive = true, .orientation = 6}), 3000,
       4000, 3},
      {"large flat", jpeg_file(flat(7000, 5000), {.grey = true, .orientation = 6}), 5000, 7000, 0},
  };
  for (const CostCase& c : cases) expect_peak_follows_output(c);
}

// The reduced decode `open` gives of `file`, allowed down to `min_side` on each side, or its error text.
std::expected<Raster, std::string> reduced_through(const std::function<codecs::DecoderResult()>& open,
                                                   std::uint32_t min_side) {
  auto decoder = open();
  if (!decoder) return std::unexpected(decoder.error().text());
  (*decoder)->allow_reduction(min_side, min_side);
  auto raster = (*decoder)->decode();
  if (!raster) return std::unexpected(raster.error().text());
  return std::move(*raster);
}

// A JPEG read from its file as the decoder goes gives, pixel for pixel and failure for failure, what
// its bytes in memory give: through segments longer than the buffer it is read through, files cut
// short, and files that claim more than they hold.
TEST(JpegWebpCost, JpegReadFromItsFileGivesWhatItsBytesGive) {
  const Raster photo = numbered(1001, 999);
  const Bytes whole = jpeg_file(photo, {.subsampled = true});
  struct Case {
    const char* name;
    Bytes file;
    std::uint32_t min_side;
  };
  const Case cases[] = {
      {"baseline at an eighth", whole, 100},
      {"baseline at full size", whole, 999},
      {"progressive", jpeg_file(photo, {.progressive = true}), 300},
      {"grey with a turn", jpeg_file(photo, {.grey = true, .orientation = 6}), 200},
      {"comments across the buffer's ends",
       jpeg_file(photo, {.subsampled = true, .comment = 300'000, .comment_of_end_markers = true}), 100},
      {"cut short", Bytes(whole.begin(), whole.begin() + whole.size() * 2 / 3), 100},
      {"cut in the header", Bytes(whole.begin(), whole.begin() + 300), 100},
      {"claiming far more than it holds", with_jpeg_size(whole, 16384, 16384), 100},
      {"arithmetic", jpeg_file(numbered(64, 64), {.arithmetic = true}), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto in_memory = reduced_through([&] { return codecs::open_jpeg(c.file); }, c.min_side);
    const auto path = test::write_temp("streamed.jpg", c.file);
    auto opened = lv_base::RegularFile::open(path);
    ASSERT_TRUE(opened);
    auto from_file = reduced_through([&] { return codecs::open_jpeg_file(*opened); }, c.min_side);
    ASSERT_EQ(in_memory.has_value(), from_file.has_value())
        << (in_memory ? from_file.error() : in_memory.error());
    if (!in_memory) {
      EXPECT_EQ(from_file.error(), in_memory.error());
      continue;
    }
    EXPECT_EQ(from_file->width, in_memory->width);
    EXPECT_EQ(from_file->height, in_memory->height);
    EXPECT_TRUE(from_file->rgba == in_memory->rgba);
  }
}

// A thumbnail of a JPEG never holds its file: a picture followed by 64 MiB of other data, as a phone
// appends a movie to a photograph, is made into a thumbnail well within that.
TEST(JpegWebpCost, JpegThumbnailDoesNotHoldItsFile) {
  Bytes file = jpeg_file(numbered(2400, 1600), {.subsampled = true});
  file.resize(file.size() + 64 * kMiB, 0x5a);
  const lv_test::ChildRun run = lv_test::run_child(
      test::decode_probe({"thumbnail", test::write_temp("with_movie.jpg", file).string(), "256"}), kAllowed);
  EXPECT_FALSE(run.output.empty() || run.output.starts_with("error")) << run.output;
  expect_cost_within(run, 32 * kMiB);
}

// `plain` with about `padding` bytes of metadata segments after its start marker, before its own: a
// round of comments and application segments of the kinds libjpeg reads or keeps (JFIF, EXIF, ICC,
// Adobe) and of others, each of the largest length, holding zeros. The zeros are left as holes, so
// the file takes little room on disk.
std::filesystem::path jpeg_behind_segments(const std::string& name, const Bytes& plain,
                                           std::uint64_t padding) {
  const std::filesystem::path path = test::write_temp(name, Bytes(plain.begin(), plain.begin() + 2));
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(2);
  constexpr std::uint8_t kMarkers[] = {JPEG_COM,      JPEG_APP0,      JPEG_APP0 + 1,
                                       JPEG_APP0 + 2, JPEG_APP0 + 14, JPEG_APP0 + 15};
  constexpr std::streamoff kSegment = 2 + 0xffff;
  for (std::uint64_t n = 0; n < padding / kSegment; ++n) {
    const char head[] = {char(0xff), char(kMarkers[n % std::size(kMarkers)]), char(0xff), char(0xff)};
    out.write(head, 4);
    out.seekp(kSegment - 4, std::ios::cur);
  }
  out.write(reinterpret_cast<const char*>(plain.data() + 2), std::streamsize(plain.size() - 2));
  return path;
}

// A header far into its file is reached by stepping over the segments before it: the size, the
// orientation behind them and the pixels are the plain file's, and neither the size probe, a decode nor
// a thumbnail holds or touches the bytes stepped over.
TEST(JpegWebpCost, JpegHeaderBehindAHundredMegabytesOfSegmentsCostsLittle) {
  const Raster picture = numbered(640, 480);
  const Bytes plain = jpeg_file(picture, {.orientation = 6});
  const std::filesystem::path path = jpeg_behind_segments("far_header.jpg", plain, 100 * kMiB);
  ASSERT_GT(std::filesystem::file_size(path), 100 * kMiB);

  EXPECT_EQ(upright_header_size(path), (std::pair<std::uint32_t, std::uint32_t>{480, 640}));
  auto far = decode_file(path, DecodeSettings{});
  auto near = decode_bytes(plain, DecodeSettings{});
  ASSERT_TRUE(far && near) << (far ? near.error() : far.error()).text();
  EXPECT_EQ(far->source.exif_orientation, 6);
  EXPECT_EQ(far->raster.width, 480u);
  EXPECT_TRUE(far->raster.rgba == near->raster.rgba);

  const struct {
    std::vector<std::string> args;
    const char* output;
  } runs[] = {
      {{"size", path.string()}, "480 640\n"},
      {{"decode", path.string()}, "480 640\n"},
      {{"thumbnail", path.string(), "256"}, nullptr},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.args[0]);
    const lv_test::ChildRun run = lv_test::run_child(test::decode_probe(r.args), kAllowed);
    if (r.output != nullptr) {
      EXPECT_EQ(run.output, r.output);
    }
    EXPECT_FALSE(run.output.empty() || run.output.starts_with("error")) << run.output;
    expect_cost_within(run, 16 * kMiB);
  }
  std::filesystem::remove(path);
}

TEST(JpegWebpCost, WebpPeakMemoryFollowsTheOutput) {
  const Raster photo = numbered(3000, 2000);
  const Bytes lossy = webp_file(photo, false);
  const CostCase cases[] = {
      {"lossless", webp_file(photo, true), 3000, 2000, 4},
      {"lossy", lossy, 3000, 2000, 0},
      {"animated", animation(3000, 2000, lossy, 0, 0), 3000, 2000, 0},
  };
  for (const CostCase& c : cases) expect_peak_follows_output(c);
}

}  // namespace
}  // namespace lv_engine
