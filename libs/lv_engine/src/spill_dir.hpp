#pragma once
// The per-process folder that holds spill files. One process-wide lock serialises creating the folder
// and writing a file into it against removing the folder at exit.

#include <expected>
#include <filesystem>

#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_engine {

// Writes the picture to a new file "derived-<n>.png" (n from a process-wide counter) in this process's
// folder, creating the folder privately when needed. The file is created exclusively and never through
// a symbolic link; after a failure nothing is left at its path.
std::expected<std::filesystem::path, EngineError> write_spill_file(const Raster& picture);

// Removes this process's folder if it is empty; errors are ignored.
void remove_spill_dir_if_empty();

}  // namespace lv_engine
