/*
 * Reads an update endpoint's JSON into a Release. read_release checks the fields in a fixed order
 * and stops at the first error in version, notes, pub_date or the type of platforms. package_of
 * then picks the entry for this processor, and its failure is stored inside the Release rather
 * than returned. check_rfc3339 works on the characters directly, with digits confirming a range
 * before number_at reads it.
 */
#include "support/release.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <cctype>

#include <nlohmann/json.hpp>

#include "lv_base/json_read.hpp"

namespace lv_app_lib::support {
namespace {

using lv_base::json::Json;

#if defined(__x86_64__)
#define LV_ARCH "x86_64"
#elif defined(__aarch64__)
#define LV_ARCH "aarch64"
#else
#error "no platform key for this processor"
#endif

// Adjacent literals join at compile time, giving "linux-x86_64-tarball" and "linux-x86_64" on that
// processor. The array order is the lookup order, so the tarball wins when both exist.
constexpr std::array<std::string_view, 2> keys{"linux-" LV_ARCH "-tarball", "linux-" LV_ARCH};

// A text field that may be missing; any other type is the reader's error.
std::expected<std::optional<std::string>, std::string> optional_text(const Json& object, std::string_view key) {
  // An absent key gives an empty optional inside a successful result. A JSON null is present but
  // not a string, so it is an error.
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (!found->is_string()) return std::unexpected(lv_base::json::invalid_type(*found, "a string").message);
  return found->get<std::string>();
}

std::expected<std::string, std::string> required_text(const Json& object, std::string_view key) {
  auto value = optional_text(object, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::unexpected(fmt::format("the `{}` field was not set on the updater response", key));
  // The first star opens the expected, the second the optional; both were tested above.
  return std::move(**value);
}

std::expected<Package, std::string> package_fields(const Json& object) {
  auto url = required_text(object, "url");
  if (!url) return std::unexpected(url.error());
  auto signature = required_text(object, "signature");
  if (!signature) return std::unexpected(signature.error());
  return Package{std::move(*url), std::move(*signature)};
}

bool digits(std::string_view text, std::size_t at, std::size_t count) {
  // The bounds test comes first, so callers may ask for a range past the end of a short text.
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Needs a range that digits has accepted. The longest one used here is the 4-digit year, far below
// the limit of int.
int number_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

int days_in_month(int year, int month) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // By this rule 2024 and 2000 are leap years and 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

std::expected<Package, std::string> package_of(const Json& object) {
  auto platforms = object.find("platforms");
  if (platforms == object.end()) return package_fields(object);
  // The first key present decides: a malformed entry ends the search with its error instead of
  // falling back to the next key.
  for (std::string_view key : keys) {
    auto entry = platforms->find(key);
    if (entry == platforms->end()) continue;
    if (!entry->is_object()) {
      return std::unexpected(lv_base::json::invalid_type(*entry, "struct ReleaseManifestPlatform").message);
    }
    return package_fields(*entry);
  }
  return std::unexpected(fmt::format(
      "None of the fallback platforms `{}` were found in the response `platforms` object", keys));
}

}  // namespace

std::span<const std::string_view> platform_keys() { return keys; }

// Positions are fixed up to index 18, and the size test stands before the direct indexing, so a
// short text fails without being read past its end. From index 19 on, at walks over the optional
// fraction and the offset.
std::expected<void, std::string> check_rfc3339(std::string_view text) {
  auto fail = [&](std::string_view why) { return std::unexpected(std::string(why)); };
  // YYYY-MM-DDTHH:MM:SS
  if (!digits(text, 0, 4) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2) || text[7] != '-' ||
      !digits(text, 8, 2) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits(text, 11, 2) ||
      text[13] != ':' || !digits(text, 14, 2) || text[16] != ':' || !digits(text, 17, 2)) {
    return fail("input is not in the form YYYY-MM-DDTHH:MM:SS");
  }
  const int year = number_at(text, 0, 4), month = number_at(text, 5, 2), day = number_at(text, 8, 2);
  if (month < 1 || month > 12) return fail("the month is out of range");
  // days_in_month indexes its table by month, so the month test has to come first.
  if (day < 1 || day > days_in_month(year, month)) return fail("the day is out of range");
  // 60 is a leap second.
  if (number_at(text, 11, 2) > 23 || number_at(text, 14, 2) > 59 || number_at(text, 17, 2) > 60) {
    return fail("the time is out of range");
  }
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    // Steps over the dot and marks the first digit; in "00.Z" at stays equal to start and the text
    // is refused.
    const std::size_t start = ++at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at == start) return fail("a fraction of a second needs digits");
  }
  if (at == text.size()) return fail("the time zone offset is missing");
  if (text[at] == 'Z' || text[at] == 'z') {
    ++at;
  } else if (text[at] == '+' || text[at] == '-') {
    // The size test guards the index of the colon. In "+01:00" the digit pairs sit at at + 1 and
    // at + 4, six characters in all, which is the step taken below.
    if (!digits(text, at + 1, 2) || at + 3 >= text.size() || text[at + 3] != ':' || !digits(text, at + 4, 2)) {
      return fail("the time zone offset is not in the form +HH:MM");
    }
    if (number_at(text, at + 1, 2) > 23 || number_at(text, at + 4, 2) > 59) return fail("the time zone offset is out of range");
    at += 6;
  } else {
    return fail("the time zone offset is missing");
  }
  // For "2026-12-16T19:40:00Z" at ends at 20, the size of the text; one more character would be
  // refused.
  if (at != text.size()) return fail("trailing input");
  return {};
}

std::expected<Release, std::string> read_release(std::string_view json_text) {
  auto object = lv_base::json::parse_strict(json_text);
  if (!object) return std::unexpected(object.error().message);
  if (!object->is_object()) {
    return std::unexpected(lv_base::json::invalid_type(*object, "struct RemoteRelease").message);
  }
  auto version_text = optional_text(*object, "version");
  if (!version_text) return std::unexpected(version_text.error());
  if (!*version_text) return std::unexpected(lv_base::json::missing_field("version").message);
  auto version = parse_semver(without_v_prefix(**version_text));
  if (!version) return std::unexpected(version.error());

  // The empty braces are placeholders: notes, pub_date and package are filled in below.
  Release release{std::move(*version), {}, {}, {}};
  auto notes = optional_text(*object, "notes");
  if (!notes) return std::unexpected(notes.error());
  release.notes = std::move(*notes);
  auto date = optional_text(*object, "pub_date");
  if (!date) return std::unexpected(date.error());
  if (*date) {
    if (auto valid = check_rfc3339(**date); !valid) {
      return std::unexpected(fmt::format("invalid value for `pub_date`: {}", valid.error()));
    }
  }
  release.pub_date = std::move(*date);
  // A platforms value that is not an object refuses the whole release here, before package_of
  // looks up keys in it.
  if (auto platforms = object->find("platforms"); platforms != object->end() && !platforms->is_object()) {
    return std::unexpected(lv_base::json::invalid_type(*platforms, "a map").message);
  }
  // A missing package stays an error inside the field, so the version can still be compared when
  // this platform has no build.
  release.package = package_of(*object);
  return release;
}

}  // namespace lv_app_lib::support
