/*
 * Takes names apart as plain text, without touching the file system.
 */
#include "documents/file_names.hpp"

namespace lv_app_lib::documents {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string_view extension_of(std::string_view path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = name.rfind('.');
  // ".png" has no extension, while "a.tar.gz" has "gz". The result points into `path` and must not
  // outlive it.
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string source_ext(std::string_view name) {
  std::string ext(extension_of(name));
  if (ext.empty() || ext.size() > 8) return "png";
  for (char& c : ext) {
    if (!is_ascii_alnum(c)) return "png";
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

std::string filter_name(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != '/' && c != ':' && c != '\\') kept.push_back(c);
  }
  return kept;
}

}  // namespace lv_app_lib::documents
