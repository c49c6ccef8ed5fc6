#pragma once
// Files that other components read on the decoder's behalf: the merged picture of a layered document
// ("ora") and the first frame of a video ("mp4", "m4v", "mov"). Those components install their reader
// at start-up; `decode_file` then times the call, checks the pixel limit and reports the source. Until
// a reader is installed, such files are refused as unreadable (`Io`, "Operation not supported").

#include <expected>
#include <filesystem>

#include "lv_engine/decode.hpp"

namespace lv_engine {

// Returns the picture, or the error to report as it is (the layered-document reader returns `Io` for
// the container's I/O failures and `Decode` "ora: {}" for the others).
using PictureReader = std::expected<Raster, EngineError> (*)(const std::filesystem::path& path,
                                                             const DecodeSettings& settings);

void set_layered_document_reader(PictureReader reader);
void set_video_poster_reader(PictureReader reader);

}  // namespace lv_engine
