#pragma once
// The start of a raster picture file: its kind and what its header says, with only a bounded prefix of
// the file read, so that a file is judged by its header before the rest of it costs any memory.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>

#include "codecs/kind.hpp"
#include "decode_reduced.hpp"
#include "file_bytes.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_engine/error.hpp"

namespace lv_engine {

// Headers sit at the start of nearly every file; a TIFF may keep its directory at the end, and a
// JPEG or PNG may carry metadata before it, beyond this prefix. A JPEG's header is read through the
// file however far it lies, its segments skipped by their lengths.
constexpr std::size_t kHeaderPrefixBytes = 1 << 20;

struct FileStart {
  codecs::PictureKind kind;
  FileBytes bytes;           // the prefix read so far; `read_rest` reads the remainder into it
  std::optional<Size> size;  // as stored; none when a header other than a JPEG's reaches beyond the prefix
  std::uint8_t exif_orientation = 1;  // as the header gives it (1 to 8); 1 where `size` is none
};

// The kind from the leading bytes, else from `name`'s extension when there is one; `Unsupported`
// "unrecognized image format" when neither tells.
std::expected<codecs::PictureKind, EngineError> detect_kind(std::span<const std::uint8_t> leading,
                                                            const std::filesystem::path* name);

// Reads the prefix of `file` (opened by the name `name`) and its header. A header that is broken within
// the prefix gives the codec's error, as decoding the whole file would. `max_pixels` bounds what a
// header may make a codec set aside before the pixels (a GIF frame).
std::expected<FileStart, EngineError> read_file_start(const lv_base::RegularFile& file,
                                                      const std::filesystem::path& name,
                                                      std::uint64_t max_pixels);

// Reads the rest of `file` into `start.bytes`, up to the length the file had when opened.
std::optional<EngineError> read_rest(const lv_base::RegularFile& file, FileStart& start);

}  // namespace lv_engine
