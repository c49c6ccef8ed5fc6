#include "lv_engine/header_size.hpp"

#include <algorithm>
#include <vector>

#include "file_start.hpp"
#include "lv_engine/decode.hpp"

namespace lv_engine {
namespace {

// What a header may make a codec set aside before the pixels (a GIF frame) is bounded as in decoding.
constexpr std::uint64_t kMaxPixels = DecodeSettings{}.max_pixels;

// Listings read the headers of thousands of files on many threads at once. `read_file_start` maps
// fresh memory for every file, and every unmapping stops the other threads to flush their address
// translations, which serialises the whole listing; a small buffer kept per thread costs nothing of
// the kind.
constexpr std::size_t kSmallRead = 64 << 10;

// Formats whose header and orientation always come before the pixel data: a codec that reads them
// from a prefix without running out has seen everything that counts. WebP keeps its EXIF block after
// the pixels and TIFF its directory anywhere, so a prefix proves nothing for them.
bool header_leads(codecs::PictureKind kind) {
  using K = codecs::PictureKind;
  return kind == K::png || kind == K::jpeg || kind == K::gif || kind == K::bmp;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> upright(std::uint32_t width, std::uint32_t height,
                                                               std::uint8_t orientation) {
  if (width == 0 || height == 0) return std::nullopt;
  if (turns_quarter(orientation)) return std::pair{height, width};
  return std::pair{width, height};
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> upright_header_size(const std::filesystem::path& path) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::nullopt;
  thread_local std::vector<std::uint8_t> buffer(kSmallRead);
  auto read = file->read_at(0, std::span(buffer).first(std::min<std::uint64_t>(file->size(), kSmallRead)));
  if (!read) return std::nullopt;
  const std::span<const std::uint8_t> prefix = std::span(buffer).first(*read);
  auto kind = detect_kind(prefix, &path);
  if (!kind) return std::nullopt;
  const bool whole_file = *read == file->size();
  if (whole_file || header_leads(*kind)) {
    auto decoder = codecs::open_decoder(*kind, prefix, kMaxPixels);
    if (decoder) {
      const codecs::CodecHeader& header = (*decoder)->header();
      return upright(header.width, header.height, header.exif_orientation);
    }
    if (whole_file) return std::nullopt;
  }
  auto start = read_file_start(*file, path, kMaxPixels);
  if (!start || !start->size) return std::nullopt;
  return upright(start->size->width, start->size->height, start->exif_orientation);
}

}  // namespace lv_engine
