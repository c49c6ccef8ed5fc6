/*
 * Looks up the lower-cased extension in a fixed table and falls back to a generic binary type. The
 * returned views point at string literals, so they outlive the call.
 */
#include "lv_media_server/media_type.hpp"

#include <array>
#include <string>
#include <utility>

#include "lv_base/ascii.hpp"

namespace lv_media_server {

std::string_view media_type_of(const std::filesystem::path& file) {
  // The count must match the rows: a spare row would hold an empty ending, which matches a file
  // without an extension and gives it an empty type.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> types{{
      {".mp4", "video/mp4"},
      {".m4v", "video/mp4"},
      {".mov", "video/quicktime"},
      {".webm", "video/webm"},
      {".mkv", "video/x-matroska"},
      {".ogv", "video/ogg"},
      {".avi", "video/x-msvideo"},
      {".3gp", "video/3gpp"},
      {".gif", "image/gif"},
      {".png", "image/png"},
      {".apng", "image/apng"},
      {".webp", "image/webp"},
      {".avif", "image/avif"},
      {".avifs", "image/avif-sequence"},
      {".mp3", "audio/mpeg"},
  }};
  std::string extension = file.extension().string();
  for (char& c : extension) c = lv_base::ascii::to_lower(c);
  for (const auto& [ending, type] : types) {
    if (extension == ending) return type;
  }
  return "application/octet-stream";
}

}  // namespace lv_media_server
