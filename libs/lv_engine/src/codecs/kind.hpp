#pragma once
// Which kind of picture a file holds: by its leading bytes first, by its extension second.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "codecs/codec.hpp"

namespace lv_engine::codecs {

// The six kinds decoded here, then the kinds recognised only to be refused by name.
enum class PictureKind {
  png,
  jpeg,
  gif,
  webp,
  tiff,
  bmp,
  pnm,
  tga,
  dds,
  ico,
  hdr,
  open_exr,
  farbfeld,
  avif,
  qoi,
  pcx
};

std::optional<PictureKind> kind_from_signature(std::span<const std::uint8_t> bytes);
std::optional<PictureKind> kind_from_extension(const std::filesystem::path& path);

// "png", "jpeg", "gif", "webp", "tiff" or "bmp"; for the refused kinds their name ("Tga", "Avif", ...).
std::string_view kind_name(PictureKind kind);

// The decoder for a decoded kind, or `Unsupported` "{} is not supported" for a refused one.
DecoderResult open_decoder(PictureKind kind, std::span<const std::uint8_t> bytes, std::uint64_t max_pixels);

}  // namespace lv_engine::codecs
