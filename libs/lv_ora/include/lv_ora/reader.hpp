#pragma once
// Reading OpenRaster archives from disk. The archive is never trusted: layer paths stay inside it,
// and every entry read and every picture decoded is charged against the caller's `Limits` before its
// memory is taken. Each call opens the file itself and holds nothing once it returns.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lv_engine/raster.hpp"
#include "lv_ora/document.hpp"

namespace lv_ora {

// The flattened picture: the stored merged picture when it is usable, else the layers composited.
std::expected<lv_engine::Raster, OraError> read_merged(const std::filesystem::path& path,
                                                       const Limits& limits);

// The layered document itself, with the warnings for whatever was skipped or replaced: the first
// Warnings::kKept of them, and how many more there were.
struct ReadDocument {
  Document document;
  std::vector<std::string> warnings;
  std::size_t more_warnings = 0;
};
std::expected<ReadDocument, OraError> read_document(const std::filesystem::path& path, const Limits& limits);

// The canvas (width, height) from stack.xml alone; none for any problem. No picture is decoded.
std::optional<std::pair<std::uint32_t, std::uint32_t>> canvas_size(const std::filesystem::path& path);

// Receives an entry's bytes in order; an error it returns ends the read with that error.
using EntrySink = std::function<std::expected<void, OraError>(std::span<const std::uint8_t>)>;

// Streams entry `name` to `sink` without holding it; false when the archive has no such entry. An
// entry declared larger than `cap` bytes is `Invalid` "{name} is too large" before a byte is sent; one
// holding more than it declares is damaged, `Zip`, before the sink gets a byte past the declared
// size. After an error the caller drops what it received.
std::expected<bool, OraError> read_extra(const std::filesystem::path& path, const std::string& name,
                                         std::uint64_t cap, const EntrySink& sink);

// The same, for entries small enough to hold: their bytes, or none when missing.
std::expected<std::optional<std::vector<std::uint8_t>>, OraError> read_extra(
    const std::filesystem::path& path, const std::string& name, std::uint64_t cap);

}  // namespace lv_ora
