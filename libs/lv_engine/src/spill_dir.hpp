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

// A spill file written after its picture is already in use. Its path is taken first, with nothing at it;
// the picture is written beside it under the same name ending in ".part" (created as above), and moved
// to the path only when whole, so that the path never names a partial file. Moving never replaces a
// file found at the path; a draft that cannot be moved is deleted.
std::expected<std::filesystem::path, EngineError> next_spill_path();
std::expected<std::filesystem::path, EngineError> write_spill_draft(const Raster& picture,
                                                                    const std::filesystem::path& spill_path);
std::expected<void, EngineError> publish_spill_draft(const std::filesystem::path& draft,
                                                     const std::filesystem::path& spill_path);

// Removes this process's folder if it is empty; errors are ignored.
void remove_spill_dir_if_empty();

}  // namespace lv_engine
