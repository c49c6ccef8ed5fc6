/*
 * Turns attribute text into numbers: the value is looked up, parsed as a whole, then clamped to
 * its range. Out-of-range numbers are clamped silently, while text that is no finite number gives
 * a warning and the default.
 */
#include "attribute_numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "warn.hpp"
#include "xml_events.hpp"

namespace lv_ora::detail {
namespace {

// from_chars refuses the "+" that a number may carry in a file.
template <typename T>
std::optional<T> read_number(std::string_view text) {
  // "+5" is read as 5, but "+-5" keeps its plus and is refused; stripping it would let the text
  // pass as -5.
  if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "12px" is refused and not read as 12.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::int32_t int_attribute(const Attributes& attributes, const std::string& name, std::string_view owner,
                           Warnings& warnings) {
  const auto found = attributes.find(name);
  if (found == attributes.end()) return 0;
  const std::string_view value = trim(found->second);
  if (const auto whole = read_number<std::int32_t>(value)) return *whole;
  // Reached by "12.5", where the integer parse stops at the point, and by "3000000000", which
  // overflows 32 bits and ends up clamped to 2147483647.
  const auto decimal = read_number<double>(value);
  if (!decimal || !std::isfinite(*decimal)) {
    warn(warnings, "'{}': invalid {} `{}`; using 0", owner, name, value);
    return 0;
  }
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  // The clamp has to precede the cast, since converting a double outside the integer's range is
  // undefined.
  return static_cast<std::int32_t>(std::clamp(std::round(*decimal), kLow, kHigh));
}

float opacity_attribute(const Attributes& attributes, std::string_view owner, Warnings& warnings) {
  const auto found = attributes.find("opacity");
  if (found == attributes.end()) return 1.0f;
  const auto value = read_number<float>(trim(found->second));
  // NaN must be caught here because std::clamp would let it through.
  if (!value || !std::isfinite(*value)) {
    warn(warnings, "'{}': invalid opacity `{}`; using 1", owner, found->second);
    return 1.0f;
  }
  return std::clamp(*value, 0.0f, 1.0f);
}

}  // namespace lv_ora::detail
