#pragma once
// The Content-Type of a served media file, from its extension: the player picks its demuxer by it
// before it has seen a byte.

#include <filesystem>
#include <string_view>

namespace lv_media_server {

std::string_view media_type_of(const std::filesystem::path& file);

}  // namespace lv_media_server
