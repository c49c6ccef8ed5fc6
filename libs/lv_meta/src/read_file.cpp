/*
 * Turns a path into a Metadata: open and read errors are passed on, while a file without an Exif
 * block gives an empty Metadata.
 */
#include "exif_block.hpp"
#include "exif_reader.hpp"
#include "lv_meta/metadata.hpp"

namespace lv_meta {

std::expected<Metadata, lv_base::IoError> read_file(const std::filesystem::path& path) {
  auto file = lv_base::RegularFile::open(path);
  if (!file) return std::unexpected(std::move(file.error()));
  auto block = find_exif(*file);
  if (!block) return std::unexpected(std::move(block.error()));
  if (!*block) return Metadata{};
  return from_exif(parse_exif(**block));
}

}  // namespace lv_meta
