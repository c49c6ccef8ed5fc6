#pragma once
// How large a picture file will be once decoded, read from its header only, to decide things before
// any pixel is decoded.

#include <filesystem>
#include <optional>

#include "decode_reduced.hpp"
#include "lv_base/regular_file.hpp"

namespace lv_engine::encode {

// `file` is the file opened by the name `path`, routed as the decoder routes it: layered documents
// through their installed size reader, raster files by the codec that their content (then their
// extension) selects, SVG pictures by the largest raster they are drawn at. None when the size cannot
// be read that way (video, no installed reader, a header beyond the first MiB, a damaged header).
std::optional<Size> probe_size(const lv_base::RegularFile& file, const std::filesystem::path& path);

}  // namespace lv_engine::encode
