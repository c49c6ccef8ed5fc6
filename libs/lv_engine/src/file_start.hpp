#pragma once
// The start of a raster picture file: its kind and what its header says, read from a bounded prefix
// so that a file is judged by its header before the rest of it costs any memory.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "codecs/kind.hpp"
#include "decode_reduced.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_engine/error.hpp"

namespace lv_engine {

// Headers sit at the start of nearly every file; a TIFF may keep its directory at the end, and a
// JPEG or PNG may carry metadata before it, beyond this prefix.
constexpr std::size_t kHeaderPrefixBytes = 1 << 20;

struct FileStart {
  codecs::PictureKind kind;
  std::vector<std::uint8_t> bytes;  // the file's first bytes, at most kHeaderPrefixBytes of them
  std::optional<Size> size;         // as stored; none when the header lies beyond the prefix or is damaged
};

// The kind from the leading bytes, else from `name`'s extension when there is one; `Unsupported`
// "unrecognized image format" when neither tells.
std::expected<codecs::PictureKind, EngineError> detect_kind(std::span<const std::uint8_t> leading,
                                                            const std::filesystem::path* name);

// Reads the prefix of `file` (opened by the name `name`) and its header. `max_pixels` bounds what a
// header may make a codec set aside before the pixels (a GIF frame).
std::expected<FileStart, EngineError> read_file_start(const lv_base::RegularFile& file,
                                                      const std::filesystem::path& name,
                                                      std::uint64_t max_pixels);

// Appends the rest of `file` to `bytes` (its start), up to the length the file had when opened.
std::optional<EngineError> read_rest(const lv_base::RegularFile& file, std::vector<std::uint8_t>& bytes);

}  // namespace lv_engine
