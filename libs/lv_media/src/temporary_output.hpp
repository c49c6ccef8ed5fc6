#pragma once
// The way every written media result reaches its destination: into the hidden `tmp_path` sibling,
// forced to storage, then renamed over the destination. On failure the sibling is removed and an
// existing destination is left as it was.

#include <expected>
#include <filesystem>
#include <functional>

#include "lv_media/video_contract.hpp"

namespace lv_media {

using WriteInto = std::function<std::expected<void, EngineError>(const std::filesystem::path& temporary)>;

std::expected<void, EngineError> write_through_temporary(const std::filesystem::path& destination,
                                                         const WriteInto& write);

}  // namespace lv_media
