// Thumbnails: size probe, the lock for huge pictures, a decode that stops at the size the thumbnail
// needs where the format allows, the shrink, and PNG or JPEG.

#include "lv_engine/thumbnail.hpp"

#include <utility>

#include "decode_reduced.hpp"
#include "lv_engine/shrink.hpp"
#include "encode/size_probe.hpp"
#include "lv_engine/encode.hpp"

namespace lv_engine::encode {

std::mutex HUGE_DECODE;

namespace {

constexpr std::uint8_t kJpegQuality = 80;

}  // namespace

std::expected<Thumbnail, EngineError> thumbnail(const std::filesystem::path& path, std::uint32_t max_side) {
  max_side = std::max<std::uint32_t>(max_side, 1);
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::unexpected(EngineError::io(std::move(file.error())));
  // A picture whose size is not known may be huge: it waits its turn like one.
  std::unique_lock<std::mutex> huge(HUGE_DECODE, std::defer_lock);
  if (const auto size = probe_size(*file, path);
      !size || std::uint64_t{size->width} * size->height > kHugeDecodePixels)
    huge.lock();

  // The probed file itself is decoded: a name pointed elsewhere meanwhile cannot dodge the lock.
  auto decoded = decode_file_reduced(*file, path, DecodeSettings{}, max_side);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  Raster& raster = decoded->picture.raster;
  const bool has_alpha = decoded->picture.source.has_alpha;
  const Size target = fit_within(decoded->full_size, max_side);

  if (Size{raster.width, raster.height} != target) {
    if (raster.rgba.size() < raster.pixel_count() * 4)
      return std::unexpected(EngineError::decode("raster size mismatch"));
    raster = has_alpha ? resize_with_alpha(std::move(raster), target.width, target.height)
                       : reduce_by_area(raster, target.width, target.height);
  }
  auto encoded = encode_with_mime(
      raster, has_alpha ? ExportFormat{ExportKind::Png, 0} : ExportFormat{ExportKind::Jpeg, kJpegQuality});
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  return Thumbnail{std::move(encoded->bytes), encoded->mime, target.width, target.height};
}

}  // namespace lv_engine::encode
