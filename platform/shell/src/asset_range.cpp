/*
 * Works out by arithmetic alone which bytes a Range header selects. Header forms it cannot use
 * fall back to the whole file, and a range that holds no byte of the file is unsatisfiable.
 * Whatever remains is cut to the file's end, then to the piece limit.
 */
#include "asset_range.hpp"

#include <charconv>

namespace lv_shell::detail {
namespace {

// The whole text must be digits: "5x", a sign, a blank or a value beyond 64 bits gives nothing.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

RangeAnswer answer_range(std::optional<std::string_view> header, std::uint64_t file_size,
                         std::uint64_t max_piece) {
  const RangeAnswer whole{RangeStatus::whole_file, {}};
  if (!header || !header->starts_with("bytes=")) return whole;
  std::string_view ranges = header->substr(6);
  if (ranges.find(',') != std::string_view::npos) return whole;
  auto dash = ranges.find('-');
  if (dash == std::string_view::npos) return whole;
  std::string_view first_text = ranges.substr(0, dash);
  std::string_view last_text = ranges.substr(dash + 1);

  ByteRange range{};
  if (first_text.empty()) {  // "bytes=-N": the last N bytes
    auto suffix = number(last_text);
    if (!suffix) return whole;
    if (*suffix == 0 || file_size == 0) return {RangeStatus::unsatisfiable, {}};
    // With 1000 bytes, "bytes=-200" gives 800 to 999 and "bytes=-5000" gives 0 to 999.
    range = {*suffix >= file_size ? 0 : file_size - *suffix, file_size - 1};
  } else {
    auto first = number(first_text);
    if (!first) return whole;
    // Also catches an empty file, so the subtraction below cannot wrap.
    if (*first >= file_size) return {RangeStatus::unsatisfiable, {}};
    std::uint64_t last = file_size - 1;
    if (!last_text.empty()) {
      auto given = number(last_text);
      if (!given || *given < *first) return whole;
      if (*given < last) last = *given;
    }
    range = {*first, last};
  }
  // Keeps the front of the range: 800 to 999 with a limit of 100 becomes 800 to 899. The limit
  // must be at least 1.
  if (range.last - range.first + 1 > max_piece) range.last = range.first + max_piece - 1;
  return {RangeStatus::partial, range};
}

}  // namespace lv_shell::detail
