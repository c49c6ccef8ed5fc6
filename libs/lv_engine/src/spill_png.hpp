#pragma once
// Spill files of derived pictures: plain 8-bit RGBA PNG, written fast because one is written on every
// edit and capture and read back only after eviction. Ordinary PNG so that the path handed to the
// front end is a picture any program can open.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>

#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_engine {

// Writes the picture to an open stream; the caller closes it.
std::expected<void, EngineError> write_spill_png(std::FILE* out, const Raster& picture);

// Reads a spill file back, refusing pictures above `max_pixels`; never follows a symbolic link.
std::expected<Raster, EngineError> read_spill_png(const std::filesystem::path& path,
                                                  std::uint64_t max_pixels);

}  // namespace lv_engine
