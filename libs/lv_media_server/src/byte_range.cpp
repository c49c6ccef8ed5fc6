/*
 * Turns a Range header and a file size into one of three answers. The header is trimmed, stripped
 * of its unit and split at the first dash; an empty left side means a suffix range, anything else
 * a start with an optional end. Text that does not parse yields the whole file before the size is
 * looked at.
 */
#include "lv_media_server/byte_range.hpp"

#include <charconv>
#include <optional>

namespace lv_media_server {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits only: from_chars alone would take a sign or stop early without saying so.
std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text such as "12x" parses as 12 but stops before the x, so the end pointer is checked too; a
  // number beyond 64 bits sets the error.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

RangeAnswer answer_range(std::string_view header, std::uint64_t file_size) {
  header = trimmed(header);
  constexpr std::string_view unit = "bytes=";
  if (!header.starts_with(unit)) return WholeFile{};
  std::string_view spec = trimmed(header.substr(unit.size()));
  if (spec.find(',') != std::string_view::npos) return WholeFile{};
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return WholeFile{};
  std::string_view first_text = trimmed(spec.substr(0, dash));
  std::string_view last_text = trimmed(spec.substr(dash + 1));

  if (first_text.empty()) {  // "-n": the last n bytes
    auto suffix = decimal(last_text);
    if (!suffix) return WholeFile{};
    if (*suffix == 0 || file_size == 0) return Unsatisfiable{};
    // A suffix longer than the file is cut to it, so the subtraction below cannot wrap: "-30" of
    // 100 bytes gives 70..99, "-500" gives 0..99.
    std::uint64_t length = *suffix < file_size ? *suffix : file_size;
    return ByteSpan{file_size - length, file_size - 1};
  }
  auto first = decimal(first_text);
  if (!first) return WholeFile{};
  std::optional<std::uint64_t> last;
  if (!last_text.empty()) {
    last = decimal(last_text);
    // Checked before the size, so "200-150" of 100 bytes is ignored rather than unsatisfiable.
    if (!last || *last < *first) return WholeFile{};
  }
  // An empty file leaves here for every start, which keeps file_size - 1 below from wrapping.
  if (*first >= file_size) return Unsatisfiable{};
  std::uint64_t end = last && *last < file_size - 1 ? *last : file_size - 1;
  return ByteSpan{*first, end};
}

}  // namespace lv_media_server
