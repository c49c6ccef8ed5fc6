/*
 * Reads a size with the reader that the lower-cased extension picks, and gives an empty optional
 * when there is none. `fill` runs this over a listing in parallel without a lock, as each task
 * writes only its own entry. `css_px` works apart from files: it splits a text into number and
 * unit and scales the number by the unit.
 */
#include "lv_folder/dimensions.hpp"

#include <tbb/parallel_for.h>

#include <array>
#include <string>
#include <utility>

#include "lv_base/utf8.hpp"
#include "lv_engine/header_size.hpp"
#include "lv_ora/reader.hpp"
#include "svg_size.hpp"
#include "text_pieces.hpp"

namespace lv_folder::dimensions {
namespace {

// A picture with a zero side counts as having no size; SVG results do not pass through here.
std::optional<PixelSize> sized(std::optional<std::pair<std::uint32_t, std::uint32_t>> sides) {
  if (!sides || sides->first == 0 || sides->second == 0) return std::nullopt;
  return PixelSize{sides->first, sides->second};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The longest run of digits, signs and points, with an exponent when "e" is followed by digits.
std::size_t number_length(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && (is_digit(text[n]) || text[n] == '+' || text[n] == '-' || text[n] == '.')) ++n;
  // The "e" may begin a unit: "1em" stops after "1" and leaves "em", while "1e3px" takes "1e3" and
  // leaves "px".
  if (n < text.size() && (text[n] == 'e' || text[n] == 'E')) {
    std::size_t k = n + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    const std::size_t digits = k;
    while (k < text.size() && is_digit(text[k])) ++k;
    if (k > digits) n = k;
  }
  return n;
}

}  // namespace

std::optional<double> css_px(std::string_view text) {
  text = lv_base::utf8::trim_white_space(text);
  const std::size_t length = number_length(text);
  // The run is only a candidate, as "1-2" or an empty text gets this far too.
  const auto number = decimal(text.substr(0, length));
  if (!number) return std::nullopt;
  const std::string unit = lower_ascii(std::string(lv_base::utf8::trim_white_space(text.substr(length))));
  // The absolute units rest on 96 pixels to the inch: "12pt" gives 12 * 96 / 72 = 16.
  constexpr std::array<std::pair<std::string_view, double>, 7> factors = {{
      {"", 1.0},
      {"px", 1.0},
      {"pt", 96.0 / 72.0},
      {"pc", 16.0},
      {"in", 96.0},
      {"cm", 96.0 / 2.54},
      {"mm", 96.0 / 25.4},
  }};
  for (const auto& [name, factor] : factors)
    if (unit == name) return *number * factor;
  return std::nullopt;
}

std::optional<PixelSize> read_dimensions(const std::filesystem::path& path) {
  const std::optional<std::string> kind = lower_extension(path);
  if (!kind) return std::nullopt;
  if (kind == "ora") return sized(lv_ora::canvas_size(path));
  if (kind == "svg" || kind == "svgz") return svg_root_size(path, *kind == "svgz");
  return sized(lv_engine::upright_header_size(path));
}

void fill(std::vector<FolderEntry>& entries) {
  tbb::parallel_for(std::size_t{0}, entries.size(), [&](std::size_t i) {
    if (auto size = read_dimensions(entries[i].path)) entries[i].dimensions = size;
  });
}

}  // namespace lv_folder::dimensions
