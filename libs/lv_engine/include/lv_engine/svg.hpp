#pragma once
// SVG and compressed SVG pictures: recognised by name or content, read and inflated with a size cap,
// and rasterised once at a size chosen from the drawing's own size (longer side 2048 pixels for small
// drawings, the drawing's size up to 8192, 8192 beyond). External files and addresses are never
// fetched, so a drawing cannot read files beside it or reach the network.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <vector>

#include "lv_engine/decode.hpp"
#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_engine::svg {

// The cap on an SVG file, on the bytes given to the renderer and on the text after inflating.
constexpr std::uint64_t kMaxBytes = 64ull << 20;

// The longest side a drawing is rasterised at, whatever size it claims.
inline constexpr std::uint32_t kMaxLongSide = 8192;

// The extension is "svg" or "svgz", ASCII case ignored.
bool is_svg_path(const std::filesystem::path& path);
// Gzip data, or text (after byte-order marks and white space) starting with "<" that contains "<svg"
// within its first 2048 bytes.
bool looks_like_svg(std::span<const std::uint8_t> bytes);
// The file's bytes; `Decode` "svg: file is larger than 64 MiB" beyond the cap, `Io` when unreadable.
std::expected<std::vector<std::uint8_t>, EngineError> read_file(const std::filesystem::path& path);
// The drawing as a straight-alpha raster. Only `max_pixels` of the settings is used. The drawing is
// parsed and drawn in a helper process under memory and time limits; one that needs more than they
// allow gives a `Decode` error saying so, as does one whose <use> references expand past a bound.
std::expected<Raster, EngineError> render(std::span<const std::uint8_t> bytes,
                                          const DecodeSettings& settings);

}  // namespace lv_engine::svg
