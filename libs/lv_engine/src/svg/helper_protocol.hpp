#pragma once
// How the engine and its SVG render helper (lv-svg-render) talk. The engine starts the helper with
//   lv-svg-render MAX_PIXELS ADDRESS_SPACE_BYTES CPU_SECONDS
// and the drawing's text as standard input. The helper limits itself before it reads anything, then
// answers on standard output with a Reply and, after it, the raster's RGBA bytes (drawn) or the
// refusal's text (refused). Both programs come from the same build, so the Reply travels as it lies
// in memory.

#include <chrono>
#include <cstdint>

namespace lv_engine::svg::helper {

struct Limits {
  std::uint64_t address_space_bytes;    // the helper's whole address space
  std::uint32_t cpu_seconds;            // processor time, all its threads together
  std::chrono::milliseconds wall_time;  // after this the engine kills it
};

// The largest drawing the size rules let through is 8192 x 8192 (256 MiB) with up to 1 GiB of layers
// above it; the rest leaves room for filters' working canvases, the libraries, the fonts and the
// parsed tree. Such a drawing with a blur over its layers drew here in about 1.5 GiB and 40 s of
// processor time on a busy machine.
inline constexpr Limits kLimits{
    .address_space_bytes = 3ull << 30, .cpu_seconds = 60, .wall_time = std::chrono::seconds(120)};

enum class Status : std::uint32_t { drawn = 1, too_large = 2, refused = 3 };

struct Reply {
  Status status;
  std::uint32_t width;       // drawn, too_large
  std::uint32_t height;      // drawn, too_large
  std::uint32_t text_bytes;  // refused
};

// The helper's exit code when memory ran out; the engine reads any other failure as a crash.
inline constexpr int kExitOutOfMemory = 3;
inline constexpr int kExitUsage = 2;

}  // namespace lv_engine::svg::helper
