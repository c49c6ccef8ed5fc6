/*
 * Rebuilds a layer's path component by component, joined with "/", so that "a\.//b.png" becomes
 * "a/b.png".
 */
#include "entry_path.hpp"

namespace lv_ora::detail {
namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::expected<std::string, OraError> confined_entry_path(std::string_view src) {
  const auto unsafe = [src] { return std::unexpected(OraError::unsafe_path(std::string(src))); };
  if (src.empty() || src.find('\0') != std::string_view::npos || separator(src.front())) return unsafe();
  if (src.size() >= 2 && ascii_letter(src[0]) && src[1] == ':') return unsafe();

  std::string path;
  std::size_t start = 0;
  // A trailing separator leaves start at the size, which gives one last empty component; otherwise
  // end + 1 passes the size and the loop stops.
  while (start <= src.size()) {
    std::size_t end = start;
    while (end < src.size() && !separator(src[end])) ++end;
    const std::string_view component = src.substr(start, end - start);
    // Refused even where the path would stay inside, as in "a/../b", since nothing here resolves
    // components.
    if (component == "..") return unsafe();
    if (!component.empty() && component != ".") {
      if (!path.empty()) path += '/';
      path += component;
    }
    start = end + 1;
  }
  if (path.empty()) return unsafe();
  return path;
}

}  // namespace lv_ora::detail
