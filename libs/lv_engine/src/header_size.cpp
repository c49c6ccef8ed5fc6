#include "lv_engine/header_size.hpp"

#include "file_start.hpp"
#include "lv_engine/decode.hpp"

namespace lv_engine {

std::optional<std::pair<std::uint32_t, std::uint32_t>> upright_header_size(const std::filesystem::path& path) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::nullopt;
  // Only the header is read; the limit matters to GIF frames, which the header does not reach.
  auto start = read_file_start(*file, path, DecodeSettings{}.max_pixels);
  if (!start || !start->size || start->size->width == 0 || start->size->height == 0) return std::nullopt;
  const auto [width, height] = *start->size;
  if (turns_quarter(start->exif_orientation)) return std::pair{height, width};
  return std::pair{width, height};
}

}  // namespace lv_engine
