// The export format table: which encoder each kind uses, its mime type, the quality rule, the checks
// every kind shares, and the kind a file name asks for.

#include "lv_engine/encode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>

#include "encode/png_palette.hpp"
#include "encode/writers.hpp"
#include "file_extension.hpp"

namespace lv_engine::encode {
namespace {

// write() runs first and fails for a kind outside its switch, so encode_as never pairs the
// fallback type with encoded bytes.
std::string_view mime_of(ExportKind kind) {
  switch (kind) {
    case ExportKind::WebpLossless:
    case ExportKind::WebpLossy: return "image/webp";
    case ExportKind::Png:
    case ExportKind::PngPalette: return "image/png";
    case ExportKind::Jpeg: return "image/jpeg";
    case ExportKind::Tiff: return "image/tiff";
    case ExportKind::Bmp: return "image/bmp";
  }
  return "application/octet-stream";
}

// A quality of 0 becomes 1 and 255 becomes 100. Only lossy WebP and JPEG read it; the other kinds
// ignore whatever the format carries.
int effective_quality(std::uint8_t quality) { return std::clamp<int>(quality, 1, 100); }

// `represented_pixels`: the size of the picture that `picture` stands for, which sets how much of it
// the palette quantiser learns from.
Written write(const Raster& picture, ExportFormat format, std::uint64_t represented_pixels) {
  switch (format.kind) {
    case ExportKind::WebpLossless: return write_webp_lossless(picture);
    case ExportKind::WebpLossy: return write_webp_lossy(picture, effective_quality(format.quality));
    case ExportKind::Png: return write_png_rgba(picture);
    case ExportKind::PngPalette:
      // The factor comes from the represented size, not from picture's own, so a small sample is
      // quantised with the sampling density its full picture would get.
      return write_png_palette(picture, quantiser_sampling_factor(represented_pixels));
    case ExportKind::Jpeg: return write_jpeg(picture, effective_quality(format.quality));
    case ExportKind::Tiff: return write_tiff(picture);
    case ExportKind::Bmp: return write_bmp(picture);
  }
  return std::unexpected(EngineError::encode("unknown export kind"));
}

struct ExtensionEntry {
  std::string_view extension;
  ExportKind kind;
};

// Compared by plain equality, so lower_extension has to return the same dotless lower-case form.
// WebpLossless and PngPalette have no entry: a path alone never selects them.
constexpr std::array kExtensions{
    ExtensionEntry{"png", ExportKind::Png},   ExtensionEntry{"jpg", ExportKind::Jpeg},
    ExtensionEntry{"jpeg", ExportKind::Jpeg}, ExtensionEntry{"webp", ExportKind::WebpLossy},
    ExtensionEntry{"tif", ExportKind::Tiff},  ExtensionEntry{"tiff", ExportKind::Tiff},
    ExtensionEntry{"bmp", ExportKind::Bmp},
};

std::expected<EncodedPicture, EngineError> encode_as(const Raster& picture, ExportFormat format,
                                                     std::uint64_t represented_pixels) {
  // Writers index four bytes per pixel from the width and height, so a shorter buffer would be
  // read past its end. A longer one is refused as well.
  if (picture.rgba.size() != picture.pixel_count() * 4)
    return std::unexpected(EngineError::encode("raster size mismatch"));
  const bool webp = format.kind == ExportKind::WebpLossless || format.kind == ExportKind::WebpLossy;
  // Tested before any encoding starts, so the caller gets an error that names the limit. Both
  // sides may equal kWebpMaxSide.
  if (webp && (picture.width > kWebpMaxSide || picture.height > kWebpMaxSide))
    return std::unexpected(
        EngineError::encode(fmt::format("WebP supports at most {} px per side", kWebpMaxSide)));
  auto bytes = write(picture, format, represented_pixels);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return EncodedPicture{std::move(*bytes), mime_of(format.kind)};
}

}  // namespace

std::expected<EncodedPicture, EngineError> encode_with_mime(const Raster& picture, ExportFormat format) {
  return encode_as(picture, format, picture.pixel_count());
}

std::expected<std::vector<std::uint8_t>, EngineError> encode(const Raster& picture, ExportFormat format) {
  auto encoded = encode_with_mime(picture, format);
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  return std::move(encoded->bytes);
}

std::expected<std::vector<std::uint8_t>, EngineError> encode_sample(const Raster& sample, ExportFormat format,
                                                                    std::uint64_t full_pixels) {
  auto result = encode_as(sample, format, full_pixels);
  if (!result) return std::unexpected(std::move(result.error()));
  return std::move(result->bytes);
}

std::optional<ExportFormat> export_format_for_path(const std::filesystem::path& path) {
  const std::string extension = lower_extension(path);
  for (const auto& entry : kExtensions)
    if (entry.extension == extension) return ExportFormat{entry.kind, 90};
  return std::nullopt;
}

// Blends each channel with white by alpha and drops the alpha. The 127 rounds the division by 255
// to nearest: black at alpha 128 gives (0 + 127 * 255 + 127) / 255 = 127, alpha 0 gives 255 and
// alpha 255 returns the channel unchanged. The sum never exceeds 65152, so the quotient fits a
// byte.
std::vector<std::uint8_t> to_rgb_over_white(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> rgb(rgba.size() / 4 * 3);
  // Stops before an incomplete last pixel, in step with the rounded-down size of `rgb`.
  for (std::size_t i = 0, j = 0; i + 3 < rgba.size(); i += 4, j += 3) {
    const unsigned a = rgba[i + 3], white = (255 - a) * 255 + 127;
    for (int c = 0; c < 3; ++c) rgb[j + c] = std::uint8_t((rgba[i + c] * a + white) / 255);
  }
  return rgb;
}

}  // namespace lv_engine::encode
