#include "lv_engine/svg.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <string>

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
  const std::string png64 = [&] {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < png.size(); i += 3) {
      const std::uint32_t v =
          png[i] << 16 | (i + 1 < png.size() ? png[i + 1] << 8 : 0) | (i + 2 < png.size() ? png[i + 2] : 0);
      out += k[v >> 18 & 63], out += k[v >> 12 & 63];
      out += i + 1 < png.size() ? k[v >> 6 & 63] : '=';
      out += i + 2 < png.size() ? k[v & 63] : '=';
    }
    return out;
  }();
  const auto beside = test::write_temp("beside.png", png);
  auto opaque_centre = [](const std::expected<Raster, EngineError>& r) {
    return r && r->rgba[(std::size_t{r->height / 2} * r->width + r->width / 2) * 4 + 3] == 255;
  };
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
