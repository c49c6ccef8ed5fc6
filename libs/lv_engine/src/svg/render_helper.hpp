#pragma once
// Drawing an untrusted SVG in the render helper, a process of ours under address-space and
// processor-time limits that the engine also kills after a wall-clock limit: whatever a drawing makes
// the renderer do, this process only ever holds the text going in and the raster coming out.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "lv_engine/decode.hpp"
#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"
#include "svg/helper_protocol.hpp"

namespace lv_engine::svg {

// svg::render with limits of the caller's choosing (svg::render passes helper::kLimits).
std::expected<Raster, EngineError> render(std::span<const std::uint8_t> bytes, const DecodeSettings& settings,
                                          const helper::Limits& limits);

// The drawing's text (already inflated) drawn by the helper. Limits that are hit give `Decode` errors
// saying which; a helper that cannot be started gives `Io`.
std::expected<Raster, EngineError> render_in_helper(std::string_view text, std::uint64_t max_pixels,
                                                    const helper::Limits& limits);

}  // namespace lv_engine::svg
