/*
 * Builds a one-line description of the system from os-release text. system_description reads the
 * file and hands its text to system_description_from, which looks up each key separately and
 * leaves out or replaces what is missing; crash_header puts the program's version in front of the
 * result and the architecture behind it.
 */
#include "support/system_info.hpp"

#include <fmt/format.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "lv_shell/config.hpp"

namespace lv_app_lib::support {
namespace {

// The value of `key=` in an os-release text, without the quotes around it.
std::optional<std::string_view> os_release_value(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The "=" must follow the key at once, so a longer key that merely starts with `key` is passed
    // over; the size test keeps the index in range.
    if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != '=') continue;
    std::string_view value = line.substr(key.size() + 1);
    // Only a matching pair comes off. The size test keeps a lone quote from counting as its own
    // partner.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    // An empty value counts as missing, so NAME="" gives "Linux".
    if (value.empty()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::optional<std::string> read_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string system_description_from(std::string_view os_release, int word_bits) {
  std::string out(os_release_value(os_release, "NAME").value_or("Linux"));
  if (auto version = os_release_value(os_release, "VERSION_ID")) out.append(" ").append(*version);
  if (auto code_name = os_release_value(os_release, "VERSION_CODENAME")) {
    out.append(" (").append(*code_name).append(")");
  }
  out += fmt::format(" [{}-bit]", word_bits);
  return out;
}

std::string system_description() {
  auto text = read_text("/etc/os-release");
  if (!text) text = read_text("/usr/lib/os-release");
  return system_description_from(text.value_or(""), static_cast<int>(sizeof(void*) * 8));
}

std::string crash_header() {
  return fmt::format("Lorvane {} on {} ({})", lv_shell::identity().version, system_description(),
                     architecture_name);
}

}  // namespace lv_app_lib::support
