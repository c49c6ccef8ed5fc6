#pragma once
// The release description an update endpoint serves, read with the rules the program relies on: a
// version (leading "v" ignored), optional notes and RFC 3339 date, and the package of this platform,
// either under "platforms" or at the top level.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/semver.hpp"

namespace lv_app_lib::support {

struct Package {
  std::string url;
  std::string signature;  // base64 text of a minisign signature file
};

struct Release {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  // The package of this platform, or why there is none; consulted only for a newer release.
  std::expected<Package, std::string> package;
};

// The platform keys of this build, in the order they are looked up: "linux-<arch>-tarball", then
// "linux-<arch>".
std::span<const std::string_view> platform_keys();

// The error is the reader's text.
std::expected<Release, std::string> read_release(std::string_view json_text);

// Succeeds for "2026-12-16T19:40:00Z" or "2026-12-16t19:40:00.25+01:00"; the error says why a text is
// not an RFC 3339 date and time.
std::expected<void, std::string> check_rfc3339(std::string_view text);

}  // namespace lv_app_lib::support
