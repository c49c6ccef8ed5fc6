/*
 * Turns a file extension into a glob pattern that matches it in either ASCII case, so "mp4"
 * becomes "*.[mM][pP]4".
 */
#include "lv_shell/file_choice.hpp"

namespace lv_shell {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_plain(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '_';
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<std::string> extension_pattern(std::string_view extension) {
  if (extension.empty()) return std::nullopt;
  std::string pattern = "*.";
  for (char c : extension) {
    // One other character rejects the whole extension. This keeps glob signs such as '*' and '['
    // from widening the pattern, and also refuses dots, as in "tar.gz".
    if (!is_plain(c)) return std::nullopt;
    if (is_ascii_letter(c)) {
      // The toolkit's patterns are case-sensitive; "PHOTO.JPG" must still show.
      pattern += {'[', lower(c), upper(c), ']'};
    } else {
      pattern.push_back(c);
    }
  }
  return pattern;
}

}  // namespace lv_shell
