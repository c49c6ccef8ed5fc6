/*
 * Reads a path's extension as text, with a lower-case form built on the plain one.
 */
#include "extension.hpp"

#include "lv_base/ascii.hpp"
#include "lv_base/utf8.hpp"

namespace lv_media {

std::optional<std::string> extension_of(const std::filesystem::path& path) {
  if (!path.has_filename()) return std::nullopt;
  std::string extension = path.extension().string();
  // The dot is still included here, so a size of 1 is a name that ends in a dot, such as "clip.".
  if (extension.size() <= 1 || !lv_base::utf8::is_valid(extension)) return std::nullopt;
  return extension.substr(1);
}

std::string lower_extension(const std::filesystem::path& path) {
  std::string extension = extension_of(path).value_or("");
  for (char& c : extension) c = lv_base::ascii::to_lower(c);
  return extension;
}

}  // namespace lv_media
