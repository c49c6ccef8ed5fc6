/*
 * Finds the embedded file that answers a page's request path, turning the path into a lookup key
 * and pairing the bytes found with a content type chosen from the suffix.
 */
#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "embedded_files.hpp"

namespace lv_shell::detail {

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  for (const auto& [suffix, type] : types) {
    // The match is case-sensitive and on the whole suffix with its dot, so "app.js.map" is JSON
    // and "A.PNG" falls through to the octet-stream default.
    if (path.ends_with(suffix)) return type;
  }
  return "application/octet-stream";
}

std::optional<PageFile> find_page_file(std::string_view request_path) {
  std::unique_ptr<char, decltype(&g_free)> decoded(
      g_uri_unescape_segment(request_path.data(), request_path.data() + request_path.size(), nullptr),
      &g_free);
  // GLib gives null for a malformed escape or an escaped NUL, so such a path finds nothing.
  if (!decoded) return std::nullopt;
  std::string_view path(decoded.get());
  while (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = "index.html";

  auto files = embedded_files();
  // The binary search needs embedded_files() sorted by path in byte order. It gives the first
  // entry not below the key, hence the equality check after it.
  auto found =
      std::lower_bound(files.begin(), files.end(), path,
                       [](const EmbeddedFile& file, std::string_view key) { return file.path < key; });
  if (found == files.end() || found->path != path) return std::nullopt;
  return PageFile{found->data, content_type_for(found->path)};
}

}  // namespace lv_shell::detail
