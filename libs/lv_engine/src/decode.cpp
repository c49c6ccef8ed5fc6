// The decoding driver: picks the route for a file or a buffer, and for the raster formats runs the
// codec's header, the pixel limit, the pixel decode, the orientation and the colour step, timing each.

#include "lv_engine/decode.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <string_view>

#include "codecs/codec.hpp"
#include "codecs/kind.hpp"
#include "decode_reduced.hpp"
#include "file_extension.hpp"
#include "file_start.hpp"
#include "lv_engine/color.hpp"
#include "lv_engine/decode_routes.hpp"
#include "lv_engine/svg.hpp"
#include "picture_route.hpp"
#include "stopwatch.hpp"

namespace lv_engine {
namespace {

using codecs::PictureKind;

std::atomic<PictureReader> layered_document_reader{nullptr};
std::atomic<PictureReader> video_poster_reader{nullptr};

// No reduction: the picture at its full size.
constexpr std::uint32_t kFullSize = 0;

// `reduce_for_side`, when not kFullSize, lets the codec stop at a fraction of the size that still
// holds a picture fitted within that side.
std::expected<ReducedPicture, EngineError> decode_raster(PictureKind kind, codecs::DecoderResult decoder,
                                                         std::uint64_t file_size,
                                                         const DecodeSettings& settings,
                                                         std::uint32_t reduce_for_side = kFullSize) {
  if (!decoder) return std::unexpected(std::move(decoder.error()));
  const codecs::CodecHeader& header = (*decoder)->header();
  // Nothing of the pixels exists yet: an oversized picture costs only its header.
  if (auto error = check_pixel_limit(header.width, header.height, settings.max_pixels))
    return std::unexpected(std::move(*error));
  if (reduce_for_side != kFullSize) {
    // The longer side is the same as stored or upright, so the stored size gives the stored target.
    const Size target = fit_within({header.width, header.height}, reduce_for_side);
    (*decoder)->allow_reduction(target.width, target.height);
  }

  DecodedPicture picture;
  SourceInfo& source = picture.source;
  source.format = std::string(codecs::kind_name(kind));
  source.file_size = file_size;
  source.has_alpha = header.has_alpha;
  source.exif_orientation = header.exif_orientation;
  source.source_bit_depth = header.source_bit_depth;

  const Stopwatch decode_time;
  auto raster = (*decoder)->decode();
  if (!raster) return std::unexpected(std::move(raster.error()));
  picture.timings.decode_ms = decode_time.ms();

  const Stopwatch orient_time;
  picture.raster = apply_exif(std::move(*raster), header.exif_orientation);
  picture.timings.orient_ms = orient_time.ms();

  const Stopwatch color_time;
  if (header.has_icc_profile) {
    ColorOutcome outcome =
        apply_embedded_profile(header.icc_profile, picture.raster.rgba, settings.convert_icc);
    source.icc_profile = std::move(outcome.description);
    source.color_converted = outcome.converted;
  }
  picture.timings.color_ms = color_time.ms();
  const Size full = turns_quarter(header.exif_orientation) ? Size{header.height, header.width} : Size{header.width, header.height};
  return ReducedPicture{std::move(picture), full};
}

// A route that always gives the picture at its full size.
std::expected<ReducedPicture, EngineError> at_full_size(std::expected<DecodedPicture, EngineError> picture) {
  if (!picture) return std::unexpected(std::move(picture.error()));
  const Size full{picture->raster.width, picture->raster.height};
  return ReducedPicture{std::move(*picture), full};
}

std::expected<DecodedPicture, EngineError> without_size(std::expected<ReducedPicture, EngineError> picture) {
  if (!picture) return std::unexpected(std::move(picture.error()));
  return std::move(picture->picture);
}

// A picture read by another component: timed as a whole, held to the pixel limit, reported as an
// 8-bit picture with no profile and no orientation.
std::expected<DecodedPicture, EngineError> read_through(const std::atomic<PictureReader>& route,
                                                        const std::filesystem::path& path, std::string format,
                                                        bool has_alpha, std::uint64_t file_size,
                                                        const DecodeSettings& settings) {
  const PictureReader reader = route.load();
  if (reader == nullptr) return std::unexpected(EngineError::io(lv_base::IoError::from_errno(ENOTSUP)));
  const Stopwatch decode_time;
  auto raster = reader(path, settings);
  if (!raster) return std::unexpected(std::move(raster.error()));
  if (auto error = check_pixel_limit(raster->width, raster->height, settings.max_pixels))
    return std::unexpected(std::move(*error));
  DecodedPicture picture;
  picture.timings.decode_ms = decode_time.ms();
  picture.raster = std::move(*raster);
  picture.source.format = std::move(format);
  picture.source.file_size = file_size;
  picture.source.has_alpha = has_alpha;
  return picture;
}

}  // namespace

std::optional<EngineError> check_pixel_limit(std::uint32_t width, std::uint32_t height,
                                             std::uint64_t max_pixels) {
  if (width != 0 && height != 0 && std::uint64_t{width} * height <= max_pixels) return std::nullopt;
  return EngineError::too_large(width, height, max_pixels);
}

void set_layered_document_reader(PictureReader reader) { layered_document_reader.store(reader); }
void set_video_poster_reader(PictureReader reader) { video_poster_reader.store(reader); }

namespace {

// Whether the file's first bytes are a JPEG's, whatever its name says.
bool starts_as_jpeg(const lv_base::RegularFile& file) {
  std::array<std::uint8_t, 16> leading{};
  const auto got = file.read_at(0, leading);
  return got && codecs::kind_from_signature(std::span(leading).first(*got)) == PictureKind::jpeg;
}

// The readers of the other components get a name of the file already opened and checked here.
std::expected<ReducedPicture, EngineError> decode_opened(const lv_base::RegularFile& file,
                                                         const std::filesystem::path& path,
                                                         const DecodeSettings& settings,
                                                         std::uint32_t reduce_for_side) {
  const std::uint64_t file_size = file.size();
  switch (route_of(path)) {
    case PictureRoute::layered_document:
      return at_full_size(
          read_through(layered_document_reader, file.reopen_path(), "ora", true, file_size, settings));
    case PictureRoute::svg: {
      auto bytes = svg::read_file(file.reopen_path());
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      return at_full_size(decode_svg(*bytes, file_size, settings));
    }
    case PictureRoute::video:
      return at_full_size(read_through(video_poster_reader, file.reopen_path(), lower_extension(path), false,
                                       file_size, settings));
    case PictureRoute::raster: break;
  }
  // A JPEG needs a small part of the memory its file takes: the file is read through a small buffer as
  // the decoder goes, header and all, metadata segments skipped by their lengths, and its header is
  // judged by the decoder before any pixel exists.
  if (starts_as_jpeg(file))
    return decode_raster(PictureKind::jpeg, codecs::open_jpeg_file(file), file_size, settings,
                         reduce_for_side);
  auto start = read_file_start(file, path, settings.max_pixels);
  if (!start) return std::unexpected(std::move(start.error()));
  // An oversized picture is refused on its header alone: the rest of the file is read only for a
  // picture that may be decoded.
  if (start->size)
    if (auto error = check_pixel_limit(start->size->width, start->size->height, settings.max_pixels))
      return std::unexpected(std::move(*error));
  if (auto error = read_rest(file, *start)) return std::unexpected(std::move(*error));
  return decode_raster(start->kind,
                       codecs::open_decoder(start->kind, start->bytes.read(), settings.max_pixels), file_size,
                       settings, reduce_for_side);
}

// Rounded half away from zero into 0 to 2^32 - 1, then raised to 1.
std::uint32_t scaled_side(std::uint32_t side, double scale) {
  const double v = std::round(side * scale);
  const std::uint32_t clamped = v >= 4294967295.0 ? 4294967295u : v <= 0 ? 0u : std::uint32_t(v);
  return std::max<std::uint32_t>(clamped, 1);
}

}  // namespace

std::expected<DecodedPicture, EngineError> decode_file(const std::filesystem::path& path,
                                                       const DecodeSettings& settings) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::unexpected(EngineError::io(std::move(file.error())));
  return without_size(decode_opened(*file, path, settings, kFullSize));
}

Size fit_within(Size size, std::uint32_t max_side) {
  const double longer = std::max(size.width, size.height);
  const double scale =
      longer == 0 ? 1.0 : std::min(double(std::max<std::uint32_t>(max_side, 1)) / longer, 1.0);
  return {scaled_side(size.width, scale), scaled_side(size.height, scale)};
}

std::expected<ReducedPicture, EngineError> decode_file_reduced(const lv_base::RegularFile& file,
                                                               const std::filesystem::path& path,
                                                               const DecodeSettings& settings,
                                                               std::uint32_t max_side) {
  return decode_opened(file, path, settings, std::max<std::uint32_t>(max_side, 1));
}

std::expected<DecodedPicture, EngineError> decode_bytes(std::span<const std::uint8_t> bytes,
                                                        const DecodeSettings& settings) {
  if (svg::looks_like_svg(bytes)) return decode_svg(bytes, bytes.size(), settings);
  auto kind = detect_kind(bytes, nullptr);
  if (!kind) return std::unexpected(std::move(kind.error()));
  return without_size(
      decode_raster(*kind, codecs::open_decoder(*kind, bytes, settings.max_pixels), bytes.size(), settings));
}

std::expected<DecodedPicture, EngineError> decode_svg(std::span<const std::uint8_t> bytes,
                                                      std::uint64_t file_size,
                                                      const DecodeSettings& settings) {
  const Stopwatch decode_time;
  auto raster = svg::render(bytes, settings);
  if (!raster) return std::unexpected(std::move(raster.error()));
  DecodedPicture picture;
  picture.timings.decode_ms = decode_time.ms();
  picture.raster = std::move(*raster);
  picture.source.format = "svg";
  picture.source.file_size = file_size;
  picture.source.has_alpha = true;
  return picture;
}

}  // namespace lv_engine
