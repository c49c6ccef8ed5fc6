#pragma once
// Files that other components read on the decoder's behalf: the merged picture of a layered document
// ("ora") and the first frame of a video ("mp4", "m4v", "mov"). Those components install their reader
// at start-up; `decode_file` then times the call, checks the pixel limit and reports the source. Until
// a reader is installed, such files are refused as unreadable (`Io`, "Operation not supported").
// A reader is handed a name of the file that the decoder has already opened and found to be a regular
// file (not the name the user gave, whose extension it must not rely on).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <utility>

#include "lv_engine/decode.hpp"

namespace lv_engine {

// Returns the picture, or the error to report as it is (the layered-document reader returns `Io` for
// the container's I/O failures and `Decode` "ora: {}" for the others).
using PictureReader = std::expected<Raster, EngineError> (*)(const std::filesystem::path& path,
                                                             const DecodeSettings& settings);

void set_layered_document_reader(PictureReader reader);
void set_video_poster_reader(PictureReader reader);

// The canvas size (width, height) of a layered document read from its stack description alone, for
// decisions taken before any pixel is decoded; none when it cannot be read. Until one is installed,
// such sizes are unknown.
using PictureSizeReader =
    std::optional<std::pair<std::uint32_t, std::uint32_t>> (*)(const std::filesystem::path& path);

void set_layered_document_size_reader(PictureSizeReader reader);

}  // namespace lv_engine
