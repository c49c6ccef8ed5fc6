// SVG through librsvg on a cairo canvas. The handle is created without a base file, so librsvg
// resolves no reference outside the document: only data: URLs load.

#include "lv_engine/svg.hpp"

#include <cairo.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <librsvg/rsvg.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "file_extension.hpp"
#include "svg/layers.hpp"

namespace lv_engine::svg {
namespace {

constexpr std::size_t kSniffBytes = 2048;
constexpr std::uint64_t kMaxLayerBytes = 1ull << 30;
constexpr float kLongSideFloor = 2048, kLongSideCeiling = 8192;
// Used when the drawing gives no size at all (neither width and height nor a view box).
constexpr double kDefaultSide = 100;

bool is_gzip(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

EngineError too_big() { return EngineError::decode("svg: file is larger than 64 MiB"); }

std::expected<std::vector<std::uint8_t>, EngineError> inflate_gzip(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    return std::unexpected(EngineError::decode("svg: invalid gzip data: out of memory"));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = uInt(bytes.size());
  std::vector<std::uint8_t> out;
  int status = Z_OK;
  // One byte past the cap tells an oversized text from one of exactly 64 MiB.
  while (status == Z_OK && out.size() <= kMaxBytes) {
    const std::size_t step = std::min<std::size_t>(1 << 20, kMaxBytes + 1 - out.size());
    const std::size_t at = out.size();
    out.resize(at + step);
    stream.next_out = out.data() + at;
    stream.avail_out = uInt(step);
    status = inflate(&stream, Z_NO_FLUSH);
    out.resize(at + step - stream.avail_out);
    if (status == Z_BUF_ERROR && stream.avail_in != 0) status = Z_OK;  // only the output was full
  }
  std::string message = stream.msg != nullptr ? stream.msg : "";
  inflateEnd(&stream);
  if (out.size() > kMaxBytes)
    return std::unexpected(EngineError::decode("svg: decompressed size exceeds 64 MiB"));
  if (status != Z_STREAM_END) {
    if (message.empty()) message = status == Z_BUF_ERROR ? "unexpected end of file" : zError(status);
    return std::unexpected(EngineError::decode(fmt::format("svg: invalid gzip data: {}", message)));
  }
  return out;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Whether the payload of a data: URL starting at `payload` begins with the gzip signature.
bool payload_is_gzip(std::string_view header, std::string_view payload) {
  std::uint8_t first[2] = {0, 0};
  std::size_t got = 0;
  if (header.ends_with(";base64") || header.ends_with(";BASE64")) {
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : payload.substr(0, 64)) {
      const int v = base64_value(c);
      if (v < 0) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        break;
      }
      bits = bits << 6 | std::uint32_t(v);
      if (++count == 3) break;  // 18 bits hold the first two bytes
    }
    if (count == 3) first[0] = std::uint8_t(bits >> 10), first[1] = std::uint8_t(bits >> 2), got = 2;
  } else {
    for (std::size_t i = 0; i < payload.size() && got < 2; ++i) {
      if (payload[i] == '%' && i + 2 < payload.size()) {
        first[got++] = std::uint8_t(std::strtoul(std::string(payload.substr(i + 1, 2)).c_str(), nullptr, 16));
        i += 2;
      } else {
        first[got++] = std::uint8_t(payload[i]);
      }
    }
  }
  return got == 2 && first[0] == 0x1f && first[1] == 0x8b;
}

// Embedded images holding gzip data are left out: each would be a compressed drawing inflated outside
// the caps above. Their URL's scheme is renamed, so the renderer treats them as an external reference
// and skips them.
void drop_compressed_embedded_images(std::string& text) {
  for (std::size_t at = 0; (at = text.find("data:", at)) != std::string::npos; at += 5) {
    const std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) break;
    const std::string_view header(text.data() + at + 5, comma - at - 5);
    if (header.size() > 256 || header.find_first_of("\"'<>") != std::string_view::npos) continue;
    if (payload_is_gzip(header, std::string_view(text).substr(comma + 1))) text.replace(at, 5, "gzip:");
  }
}

struct RasterSize {
  std::uint32_t width, height;
};

std::uint32_t saturate(float v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0f) return 4294967295u;
  return std::uint32_t(v);
}

RasterSize raster_size(float w, float h) {
  float longest = std::fmax(w, h);
  longest = std::fmax(longest, FLT_MIN);
  const float scale = std::fmin(kLongSideCeiling / longest, std::fmax(kLongSideFloor / longest, 1.0f));
  return {std::max(saturate(std::round(w * scale)), 1u), std::max(saturate(std::round(h * scale)), 1u)};
}

// The drawing's size in pixels: its width and height, else its view box, else a default square.
void drawing_size(RsvgHandle* handle, double& w, double& h) {
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) return;
  gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
  RsvgLength width{}, height{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &width, &has_height, &height, &has_viewbox,
                                       &viewbox);
  if (has_viewbox) {
    w = viewbox.width, h = viewbox.height;
  } else {
    w = h = kDefaultSide;
  }
}

struct HandleDeleter {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

std::string take_message(GError* error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return message;
}

// Cairo's premultiplied native-endian ARGB words to straight RGBA bytes.
void to_straight_rgba(cairo_surface_t* surface, RasterSize size, std::vector<std::uint8_t>& out) {
  const std::uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  out.resize(std::size_t{size.width} * size.height * 4);
  std::uint8_t* o = out.data();
  for (std::uint32_t y = 0; y < size.height; ++y) {
    const auto* row = data + std::size_t(y) * std::size_t(stride);
    for (std::uint32_t x = 0; x < size.width; ++x, o += 4) {
      std::uint32_t argb;
      std::memcpy(&argb, row + std::size_t{x} * 4, 4);
      const unsigned a = argb >> 24, r = argb >> 16 & 255, g = argb >> 8 & 255, b = argb & 255;
      if (a == 0) {
        o[0] = o[1] = o[2] = o[3] = 0;
      } else if (a == 255) {
        o[0] = std::uint8_t(r), o[1] = std::uint8_t(g), o[2] = std::uint8_t(b), o[3] = 255;
      } else {
        o[0] = std::uint8_t(std::min(255u, (r * 255 + a / 2) / a));
        o[1] = std::uint8_t(std::min(255u, (g * 255 + a / 2) / a));
        o[2] = std::uint8_t(std::min(255u, (b * 255 + a / 2) / a));
        o[3] = std::uint8_t(a);
      }
    }
  }
}

}  // namespace

bool is_svg_path(const std::filesystem::path& path) {
  const std::string ext = lower_extension(path);
  return ext == "svg" || ext == "svgz";
}

bool looks_like_svg(std::span<const std::uint8_t> bytes) {
  if (is_gzip(bytes)) return true;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kSniffBytes));
  const std::string_view head = text;
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && std::strchr(" \t\n\r\f\v", text.front()) != nullptr && text.front() != 0)
    text.remove_prefix(1);
  return text.starts_with("<") && head.find("<svg") != std::string_view::npos;
}

std::expected<std::vector<std::uint8_t>, EngineError> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat metadata {};
  if (::fstat(fd, &metadata) != 0)
    return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
  if (std::uint64_t(metadata.st_size) > kMaxBytes) return std::unexpected(too_big());
  std::vector<std::uint8_t> bytes(std::size_t(metadata.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (bytes.size() > kMaxBytes) break;
      bytes.resize(std::min<std::size_t>(bytes.size() * 2 + 4096, kMaxBytes + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(errno)));
    if (n == 0) break;
    done += std::size_t(n);
  }
  if (done > kMaxBytes) return std::unexpected(too_big());
  bytes.resize(done);
  return bytes;
}

std::expected<Raster, EngineError> render(std::span<const std::uint8_t> bytes,
                                          const DecodeSettings& settings) {
  if (bytes.size() > kMaxBytes) return std::unexpected(too_big());
  std::string text;
  if (is_gzip(bytes)) {
    auto inflated = inflate_gzip(bytes);
    if (!inflated) return std::unexpected(std::move(inflated.error()));
    if (is_gzip(*inflated)) return std::unexpected(EngineError::decode("svg: nested gzip"));
    text.assign(inflated->begin(), inflated->end());
  } else {
    text.assign(bytes.begin(), bytes.end());
  }
  drop_compressed_embedded_images(text);

  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleDeleter> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error));
  if (!handle) return std::unexpected(EngineError::decode(fmt::format("svg: {}", take_message(error))));

  double w = 0, h = 0;
  drawing_size(handle.get(), w, h);
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
    return std::unexpected(EngineError::decode("svg: the drawing has no size"));
  const RasterSize size = raster_size(float(w), float(h));
  if (auto error = check_pixel_limit(size.width, size.height, settings.max_pixels))
    return std::unexpected(std::move(*error));
  const std::uint64_t pixels = std::uint64_t{size.width} * size.height;

  const int depth = layer_depth(text);
  if (depth > kMaxLayerDepth || pixels * 4 * std::uint64_t(depth) > kMaxLayerBytes)
    return std::unexpected(EngineError::decode(
        fmt::format("svg: too many nested transparency, filter, mask or clip layers ({})", depth)));

  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::min<std::uint32_t>(size.width, INT32_MAX)),
                                 int(std::min<std::uint32_t>(size.height, INT32_MAX))));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return std::unexpected(EngineError::decode("svg: invalid raster size"));
  {
    std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), double(size.width) / w, double(size.height) / h);
    const RsvgRectangle viewport{0, 0, w, h};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error))
      return std::unexpected(EngineError::decode(fmt::format("svg: {}", take_message(error))));
  }
  cairo_surface_flush(surface.get());
  Raster raster;
  raster.width = size.width;
  raster.height = size.height;
  to_straight_rgba(surface.get(), size, raster.rgba);
  return raster;
}

}  // namespace lv_engine::svg
