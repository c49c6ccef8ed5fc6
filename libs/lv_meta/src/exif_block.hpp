#pragma once
// Finding the EXIF record inside a picture file, told apart by its first bytes: the APP1 segment of a
// JPEG, a TIFF file itself, the eXIf chunk of a PNG, the EXIF chunk of a WebP, the Exif item of a
// HEIF file's primary picture. Only the headers on the way and the record are read.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "lv_base/io_error.hpp"
#include "lv_base/regular_file.hpp"

namespace lv_meta {

// Records are read up to this size; the reader looks no further into one anyway.
inline constexpr std::uint64_t max_record_bytes = 1 << 20;

// The record as a TIFF structure; none for a file without one or of another kind. Fails only when
// the file cannot be read.
using Block = std::optional<std::vector<std::uint8_t>>;
std::expected<Block, lv_base::IoError> find_exif(const lv_base::RegularFile& file);

// The Exif item of a HEIF file's primary picture, through libheif; none when there is none.
Block find_heif_exif(const lv_base::RegularFile& file);

}  // namespace lv_meta
