#pragma once
// Storing a document as an OpenRaster archive. The archive is built in a uniquely named temporary file
// beside the destination, forced to storage and renamed over it: the destination is either its old
// content or the whole new archive, never a part. Blocks on file output; call from a worker thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lv_engine/raster.hpp"
#include "lv_ora/document.hpp"

namespace lv_ora {

// An entry the caller adds after the OpenRaster ones; the bytes stay the caller's and must outlive
// the write.
struct ExtraEntry {
  std::string name;
  std::span<const std::uint8_t> bytes;
};

std::expected<void, OraError> write(const std::filesystem::path& destination, const Document& document);

// Refuses a zero-size canvas and extras whose names the OpenRaster entries use ("mimetype",
// "stack.xml", "mergedimage.png", "data/…", "Thumbnails/…") before touching any file.
std::expected<void, OraError> write_with_extras(const std::filesystem::path& destination,
                                                const Document& document, std::span<const ExtraEntry> extras);

// The text of stack.xml: the layers from the top one down.
std::string stack_xml(const Document& document);

// `text` made safe inside a double-quoted XML attribute; characters XML cannot hold are dropped.
std::string escape(std::string_view text);

// An 8-bit RGBA PNG of the picture.
std::expected<std::vector<std::uint8_t>, OraError> encode_png(const lv_engine::Raster& picture);

}  // namespace lv_ora
