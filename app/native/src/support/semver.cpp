/*
 * Parses, orders and prints semantic versions. parse_semver cuts the text from the outside in:
 * build metadata after the first "+", then the pre-release after the first "-", and what is left
 * must be three numbers. The ordering leans on the parser's checks, because numeric identifiers
 * are compared by length first, which is only right without leading zeros.
 */
#include "support/semver.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace lv_app_lib::support {
namespace {

// Empty text does not count as digits, so the middle part of "1..2" is refused by number().
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// One of major, minor or patch: digits without a leading zero, within 64 bits.
std::expected<std::uint64_t, std::string> number(std::string_view text, std::string_view what) {
  if (!all_digits(text)) return std::unexpected(fmt::format("the {} version is not a number", what));
  if (text.size() > 1 && text[0] == '0') {
    return std::unexpected(fmt::format("the {} version has a leading zero", what));
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only digits get this far, so what fails here is overflow: 18446744073709551616 is one past the
  // largest value.
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::unexpected(fmt::format("the {} version is too large", what));
  }
  return value;
}

// Empty parts are kept: "a..b" gives three parts and "" gives one empty part, which lets the
// callers refuse stray dots. The parts are views into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Identifiers of a pre-release or of build metadata: not empty, [0-9A-Za-z-] only.
bool valid_identifiers(std::string_view text) {
  for (std::string_view part : split(text, '.')) {
    if (part.empty() || !std::all_of(part.begin(), part.end(), identifier_char)) return false;
  }
  return true;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  // Length first, then text, gives numeric order with no limit on the digits: 9 is below 10, and
  // 10 below 11.
  if (a_numeric && b_numeric) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
    return a.compare(b) <=> 0;
  }
  // A number ranks below a word, so rc.1 comes before rc.beta.
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0) {
    return order;
  }
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
    if (auto order = compare_identifier(a.pre[i], b.pre[i]); order != 0) return order;
  }
  // Here all shared identifiers are equal, and the longer list is the larger: rc is below rc.1.
  return a.pre.size() <=> b.pre.size();
}

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("empty string, expected a semver version"));
  std::string_view rest = text;
  SemVer version;
  // The "+" is looked for first because build metadata may hold a "-": in "1.2.3+a-b" the dash
  // starts no pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = std::string(rest.substr(plus + 1));
    rest = rest.substr(0, plus);
    if (!valid_identifiers(version.build)) return std::unexpected(fmt::format("invalid build metadata in {:?}", text));
  }
  // Only the first dash separates; "1.2.3-rc-1" has the single identifier "rc-1".
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    const std::string_view pre = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    if (!valid_identifiers(pre)) return std::unexpected(fmt::format("invalid pre-release in {:?}", text));
    for (std::string_view part : split(pre, '.')) {
      // "01" is refused, while "0" and "01a" pass. compare_identifier's length test depends on
      // this.
      if (part.size() > 1 && part[0] == '0' && all_digits(part)) {
        return std::unexpected(fmt::format("the pre-release of {:?} has a leading zero", text));
      }
      version.pre.emplace_back(part);
    }
  }
  const auto numbers = split(rest, '.');
  if (numbers.size() != 3) {
    return std::unexpected(fmt::format("{:?} is not major.minor.patch", text));
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  constexpr std::string_view names[] = {"major", "minor", "patch"};
  for (std::size_t i = 0; i < 3; ++i) {
    auto value = number(numbers[i], names[i]);
    if (!value) return std::unexpected(value.error());
    *fields[i] = *value;
  }
  return version;
}

std::string to_string(const SemVer& version) {
  std::string text = fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
  for (std::size_t i = 0; i < version.pre.size(); ++i) {
    text += i == 0 ? '-' : '.';
    text += version.pre[i];
  }
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

// Text made only of "v" gives an empty view, which parse_semver refuses.
std::string_view without_v_prefix(std::string_view text) {
  const std::size_t first = text.find_first_not_of('v');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

}  // namespace lv_app_lib::support
