#pragma once
// File names are matched by extension without regard to ASCII case ("Photo.JPG" is a JPEG); only
// ASCII is folded, so the result never depends on the user's locale.

#include <filesystem>
#include <string>

namespace lv_engine {

// The extension without its dot, ASCII letters lowered; empty when the name has none.
inline std::string lower_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

}  // namespace lv_engine
