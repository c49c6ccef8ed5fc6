#include "lv_engine/svg.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "decode_probe.hpp"
#include "lv_test/child_run.hpp"
#include "lv_base/base64.hpp"
#include "lv_engine/svg_fontdb.hpp"
#include "svg/render_helper.hpp"
#include "test_pictures.hpp"

namespace lv_engine::svg {
namespace {

using test::Bytes;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes gzip(const Bytes& in) {
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&s, uLong(in.size())));
  s.next_in = const_cast<Bytef*>(in.data());
  s.avail_in = uInt(in.size());
  s.next_out = out.data();
  s.avail_out = uInt(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

std::string drawing(const std::string& size, const std::string& body = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " + size + ">" +
         body + "</svg>";
}

std::string fmt_percent(std::uint8_t b) {
  static const char* k = "0123456789ABCDEF";
  return {'%', k[b >> 4], k[b & 15]};
}

std::string error_text(const std::expected<Raster, EngineError>& r) {
  return r ? "(rendered)" : r.error().text();
}

bool opaque_centre(const std::expected<Raster, EngineError>& r) {
  return r && r->rgba[(std::size_t{r->height / 2} * r->width + r->width / 2) * 4 + 3] == 255;
}

using namespace std::chrono_literals;

std::uint64_t peak_rss_bytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return std::uint64_t(usage.ru_maxrss) * 1024;
}

// The raster size rule, read from the `TooLarge` error a limit of 1 pixel produces: the error carries
// the computed raster size, not the drawing's.
TEST(SvgRender, RasterSizeFollowsTheDrawingsSize) {
  struct Case {
    const char* size;
    const char* text;
  };
  const Case cases[] = {
      {"width='100' height='50'", "image too large: 2048x1024 exceeds 1 pixels"},
      {"width='3000' height='1000'", "image too large: 3000x1000 exceeds 1 pixels"},
      {"width='20000' height='10000'", "image too large: 8192x4096 exceeds 1 pixels"},
      {"width='1' height='10000'", "image too large: 1x8192 exceeds 1 pixels"},
      {"viewBox='0 0 30 10'", "image too large: 2048x683 exceeds 1 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(error_text(render(bytes_of(drawing(c.size)), {.max_pixels = 1})), c.text);
  }
}

TEST(SvgRender, DrawsWithStraightAlpha) {
  const auto r = render(bytes_of(drawing("width='100' height='50'",
                                         "<rect width='50' height='50' fill='red' fill-opacity='0.5'/>"
                                         "<rect x='50' width='50' height='50' fill='#00ff00'/>")),
                        {});
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->width, 2048u);
  ASSERT_EQ(r->height, 1024u);
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const auto* p = &r->rgba[(std::size_t{y} * r->width + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(100, 500), (std::array<int, 4>{255, 0, 0, 128}));
  EXPECT_EQ(at(1500, 500), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST(SvgRender, CompressedInput) {
  const Bytes plain = bytes_of(drawing("width='10' height='10'"));
  EXPECT_TRUE(render(gzip(plain), {.max_pixels = 1 << 30}));
  EXPECT_EQ(error_text(render(gzip(gzip(plain)), {})), "decode failed: svg: nested gzip");
  Bytes bomb = gzip(Bytes((64 << 20) + 1, ' '));
  EXPECT_EQ(error_text(render(bomb, {})), "decode failed: svg: decompressed size exceeds 64 MiB");
  Bytes broken = gzip(plain);
  broken.resize(broken.size() / 2);
  EXPECT_TRUE(error_text(render(broken, {})).starts_with("decode failed: svg: invalid gzip data: "));
  EXPECT_EQ(error_text(render(Bytes((64 << 20) + 1, ' '), {})),
            "decode failed: svg: file is larger than 64 MiB");
}

std::string nested_groups(int count, const std::string& attributes) {
  std::string body;
  for (int i = 0; i < count; ++i) body += "<g " + attributes + ">";
  body += "<rect width='5' height='5'/>";
  for (int i = 0; i < count; ++i) body += "</g>";
  return body;
}

TEST(SvgRender, NestedLayersAreBounded) {
  EXPECT_EQ(error_text(render(
                bytes_of(drawing("width='100' height='100'", nested_groups(33, "opacity='0.5'"))), {})),
            "decode failed: svg: too many nested transparency, filter, mask or clip layers (33)");
  // 8192 x 4096 pixels: 8 layers need exactly 1 GiB and pass the check; 9 do not.
  EXPECT_EQ(
      error_text(render(
          bytes_of(drawing("width='20000' height='10000'", nested_groups(9, "style='opacity:.9'"))), {})),
      "decode failed: svg: too many nested transparency, filter, mask or clip layers (9)");
  EXPECT_EQ(
      error_text(render(bytes_of(drawing("width='20000' height='10000'", nested_groups(8, "opacity='0.9'"))),
                        {.max_pixels = 1})),
      "image too large: 8192x4096 exceeds 1 pixels");
  // Plain groups cost nothing; a reference cycle is followed once.
  EXPECT_TRUE(render(bytes_of(drawing("width='10' height='10'", nested_groups(100, ""))), {}));
  EXPECT_TRUE(render(
      bytes_of(drawing("width='10' height='10'", "<g id='a' opacity='.5'><use xlink:href='#a'/></g>")), {}));
}

TEST(SvgRender, OnlyEmbeddedPlainImagesAreDrawn) {
  const Bytes png = test::png_bytes(test::gradient(2, 2, 255));
  const std::string png64 = lv_base::base64_encode(png);
  const auto beside = test::write_temp("beside.png", png);
  const auto image = [](const std::string& href) {
    return bytes_of(
        drawing("width='10' height='10'", "<image width='10' height='10' xlink:href='" + href + "'/>"));
  };
  EXPECT_TRUE(opaque_centre(render(image("data:image/png;base64," + png64), {})));
  // gzip data (here a compressed drawing) and files beside the document are left out, without error.
  const Bytes inner = gzip(bytes_of(drawing("width='10' height='10'", "<rect width='10' height='10'/>")));
  std::string inner64;
  for (auto b : inner) inner64 += fmt_percent(b);
  const auto gz = render(image("data:image/svg+xml," + inner64), {});
  ASSERT_TRUE(gz) << gz.error().text();
  EXPECT_FALSE(opaque_centre(gz));
  const auto file = render(image(beside.string()), {});
  ASSERT_TRUE(file);
  EXPECT_FALSE(opaque_centre(file));
  const auto file_url = render(image("file://" + beside.string()), {});
  ASSERT_TRUE(file_url);
  EXPECT_FALSE(opaque_centre(file_url));
}

// The renderer reads a data: URL's scheme without regard to case and after the XML parser resolved
// character references, and its base64 marker without regard to case: every spelling it would load is
// recognised. Each row shows a spelling drawing a plain embedded drawing on the left, so that the
// compressed one's absence on the right means it was left out.
TEST(SvgRender, CompressedEmbeddedDrawingsAreLeftOutHoweverSpelled) {
  const Bytes inner = bytes_of(drawing("width='10' height='10'", "<rect width='10' height='10'/>"));
  const std::string plain64 = lv_base::base64_encode(inner),
                    compressed64 = lv_base::base64_encode(gzip(inner));
  const std::string spellings[] = {
      "data:image/svg+xml;base64,",           "DATA:image/svg+xml;base64,", "&#100;ata:image/svg+xml;base64,",
      "&#x64;&#x41;ta:image/svg+xml;base64,", "data:image/svg+xml;Base64,", "Data:image/svg+xml;BASE64,",
      "data:image/svg+xml;&#98;ase64,",
  };
  const int rows = int(std::size(spellings));
  std::string body;
  for (int row = 0; row < rows; ++row) {
    const std::string y = std::to_string(row * 10);
    body += "<image y='" + y + "' width='10' height='10' xlink:href='" + spellings[row] + plain64 + "'/>";
    body += "<image x='10' y='" + y + "' width='10' height='10' xlink:href='" + spellings[row] +
            compressed64 + "'/>";
  }
  const auto r = render(bytes_of(drawing("width='20' height='" + std::to_string(rows * 10) + "'", body)), {});
  ASSERT_TRUE(r) << r.error().text();
  const auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    return r->rgba[(std::size_t{y} * r->width + x) * 4 + 3];
  };
  for (int row = 0; row < rows; ++row) {
    SCOPED_TRACE(spellings[row]);
    const std::uint32_t y = std::uint32_t((row * 10 + 5) * r->height / (rows * 10));
    EXPECT_EQ(alpha(r->width / 4, y), 255);
    EXPECT_EQ(alpha(r->width * 3 / 4, y), 0);
  }
}

// Limits low enough that the drawings below exceed them within a second, where the drawings need
// gigabytes or minutes; the helper runs as it does for the program otherwise.
constexpr helper::Limits kSmallLimits{.address_space_bytes = 512 << 20, .cpu_seconds = 20, .wall_time = 60s};

const std::string kOpacityStyle = "<style>g { opacity: 0.5 }</style>";

// Layers the layer check cannot see from the raw text: group opacity from a style sheet, groups behind
// a DTD entity. Whatever the renderer then needs is taken in the helper, never here, and is refused at
// the helper's limit.
TEST(SvgRender, CostlyDrawingsStayWithinTheHelpersLimits) {
  if (lv_test::under_sanitizer())
    GTEST_SKIP() << "AddressSanitizer builds run the helper without an address-space limit";
  const std::string big = "width='8192' height='8192'";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"style sheet", drawing(big, kOpacityStyle + nested_groups(12, ""))},
      {"entity", "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY layers \"" +
                     nested_groups(12, "opacity='0.5'") + "\">]>" + drawing(big, "&layers;")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t peak_before = peak_rss_bytes();
    const auto start = std::chrono::steady_clock::now();
    const auto r = render(bytes_of(c.text), {}, kSmallLimits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_LT(peak_rss_bytes() - peak_before, 64u << 20);
    EXPECT_EQ(error_text(r), "decode failed: svg: the drawing needs more memory than allowed");
  }
}

// The program's own path and limits, in a process of its own whose peak memory (the helper's
// included) is measured: the drawing would need over 4 GiB of layers.
TEST(SvgRender, ProgramLimitsRefuseALayerBomb) {
  if (lv_test::under_sanitizer())
    GTEST_SKIP() << "AddressSanitizer builds run the helper without an address-space limit";
  const auto path = test::write_temp(
      "layer-bomb.svg",
      bytes_of(drawing("width='8192' height='8192'", kOpacityStyle + nested_groups(16, ""))));
  const lv_test::ChildRun run = lv_test::run_child(test::decode_probe({"decode", path.string()}), 60s);
  EXPECT_EQ(run.output, "error: decode failed: svg: the drawing needs more memory than allowed\n");
  EXPECT_LT(run.peak_rss_bytes, 512u << 20);
  EXPECT_LT(run.elapsed, 30s);
}

// Compressed embedded drawings that the filter cannot see (behind a DTD entity), each a layer bomb of
// its own: drawn or refused, they cost this process no more than the small raster that comes back.
TEST(SvgRender, HiddenCompressedDrawingsStayWithinTheHelpersLimits) {
  if (lv_test::under_sanitizer())
    GTEST_SKIP() << "AddressSanitizer builds run the helper without an address-space limit";
  const std::string bomb64 = lv_base::base64_encode(
      gzip(bytes_of(drawing("width='8192' height='8192'", kOpacityStyle + nested_groups(12, "")))));
  std::string body;
  for (int i = 0; i < 20; ++i)
    body += "<image width='100' height='100' xlink:href='&d;ata:image/svg+xml;base64," + bomb64 + "'/>";
  const std::string text =
      "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY d 'd'>]>" + drawing("width='100' height='100'", body);
  const std::uint64_t peak_before = peak_rss_bytes();
  const auto start = std::chrono::steady_clock::now();
  const auto r = render(bytes_of(text), {}, kSmallLimits);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_LT(peak_rss_bytes() - peak_before, 64u << 20);
  if (!r) {
    EXPECT_EQ(error_text(r), "decode failed: svg: the drawing needs more memory than allowed");
  }
}

TEST(SvgRender, SlowDrawingsAreStoppedAtTheHelpersTimeLimits) {
  std::string slow =
      "<filter id='t' x='0' y='0' width='1' height='1'><feTurbulence baseFrequency='0.01' "
      "numOctaves='20'/></filter>";
  for (int i = 0; i < 8; ++i) slow += "<rect width='2048' height='2048' filter='url(#t)' opacity='0.5'/>";
  const Bytes text = bytes_of(drawing("width='2048' height='2048'", slow));
  struct Case {
    const char* name;
    helper::Limits limits;
  };
  // Whole seconds are the finest processor-time limit there is; the clock's can be far shorter.
  const Case cases[] = {
      {"processor time",
       {.address_space_bytes = helper::kLimits.address_space_bytes, .cpu_seconds = 1, .wall_time = 60s}},
      {"wall-clock time",
       {.address_space_bytes = helper::kLimits.address_space_bytes, .cpu_seconds = 60, .wall_time = 100ms}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(error_text(render(text, {}, c.limits)),
              "decode failed: svg: the drawing takes longer to draw than allowed");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  }
}

// Ten levels of ten references each stand for ten billion elements in about a kilobyte.
TEST(SvgRender, ReferenceFanOutIsRefusedBeforeDrawing) {
  std::string body = "<defs><g id='l0'><rect width='1' height='1'/></g>";
  for (int level = 1; level <= 10; ++level) {
    body += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i) body += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
    body += "</g>";
  }
  body += "</defs><use xlink:href='#l10'/>";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(error_text(render(bytes_of(drawing("width='10' height='10'", body)), {})),
            "decode failed: svg: the drawing has more than 300000 elements once references are expanded");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// The helper draws text through the shared font database: a generic family comes out exactly as the
// face the database resolves it to.
TEST(SvgRender, GenericFamiliesDrawWithTheFontDatabasesFaces) {
  const std::string resolved = fontdb().resolve("sans-serif");
  ASSERT_FALSE(resolved.empty());
  const auto line = [](int y, const std::string& family) {
    return "<text x='2' y='" + std::to_string(y) + "' font-size='20' font-family='" + family +
           "'>Hamburgefonstiv</text>";
  };
  const auto r =
      render(bytes_of(drawing("width='200' height='50'", line(20, "sans-serif") + line(45, resolved))), {});
  ASSERT_TRUE(r) << r.error().text();
  const std::size_t half = std::size_t{r->width} * (r->height / 2) * 4;
  ASSERT_EQ(r->height % 2, 0u);
  const std::vector<std::uint8_t> top(r->rgba.begin(), r->rgba.begin() + std::ptrdiff_t(half));
  const std::vector<std::uint8_t> bottom(r->rgba.begin() + std::ptrdiff_t(half), r->rgba.end());
  EXPECT_NE(std::count(top.begin(), top.end(), 0), std::ptrdiff_t(top.size()));
  EXPECT_TRUE(top == bottom);
}

TEST(SvgRender, ParserErrorsComeBackFromTheHelper) {
  const std::string text =
      error_text(render(bytes_of("<svg xmlns='http://www.w3.org/2000/svg'><g></svg>"), {}));
  EXPECT_TRUE(text.starts_with("decode failed: svg: ")) << text;
  EXPECT_NE(text, "decode failed: svg: the renderer failed (no answer)");
}

TEST(SvgRecognition, LooksLikeSvg) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string text;
    bool svg;
  };
  const Case cases[] = {
      {bom + "\n<?xml version='1.0'?>\n<svg/>", true},
      {bom + bom + "  <svg/>", true},
      {"<?xml version='1.0'?>" + std::string(2100, ' ') + "<svg/>", false},
      {"<html><body></body></html>", false},
      {"svg <svg/>", false},
      {"", false},
      {"\x1f\x8b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(looks_like_svg(bytes_of(c.text)), c.svg);
  }
  EXPECT_TRUE(is_svg_path("a/b.SVGZ"));
  EXPECT_TRUE(is_svg_path("drawing.svg"));
  EXPECT_FALSE(is_svg_path("drawing.svg.png"));
}

TEST(SvgReadFile, CapsTheSize) {
  const auto path = test::write_temp("big.svg", {});
  ASSERT_EQ(::truncate(path.c_str(), (64 << 20) + 1), 0);
  auto r = read_file(path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "decode failed: svg: file is larger than 64 MiB");
  EXPECT_FALSE(read_file(path.string() + ".missing"));
}

}  // namespace
}  // namespace lv_engine::svg
