/*
 * Reads file extensions and decimal numbers strictly, giving nullopt for input that does not fit,
 * and lowers ASCII letters.
 */
#include "text_pieces.hpp"

#include <charconv>

#include "lv_base/utf8.hpp"

namespace lv_folder {

std::optional<std::string> lower_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  // Refuses "name", ".png" and "name.", while "a.tar.GZ" goes on with "GZ".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  std::string extension = name.substr(dot + 1);
  if (!lv_base::utf8::is_valid(extension)) return std::nullopt;
  return lower_ascii(std::move(extension));
}

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::optional<double> decimal(std::string_view text) {
  const bool plus = text.starts_with('+');
  if (plus) text.remove_prefix(1);
  // from_chars takes no "+" but would take "inf" and "nan": after one sign comes a digit or a point.
  const std::string_view digits = !plus && text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || !(digits.front() == '.' || (digits.front() >= '0' && digits.front() <= '9')))
    return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "12px" stops at the "p" and is refused, and so is
  // "1e999", which is out of a double's range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace lv_folder
