#pragma once
// Semantic versions as release descriptions and signatures write them: major.minor.patch, then an
// optional pre-release ("-rc.1") and build metadata ("+linux").

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lv_app_lib::support {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers; empty for a release
  std::string build;

  // Numbers first, then a pre-release below the same release, identifiers compared as the standard
  // says (numeric ones as numbers and below alphanumeric ones). Build metadata plays no part: a build
  // of the same release is neither newer nor older, so it is never offered as an update.
  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

// The error names what is wrong with the text.
std::expected<SemVer, std::string> parse_semver(std::string_view text);

std::string to_string(const SemVer& version);

// Release descriptions may write "v1.2.3" (or even "vv1.2.3"): every leading "v" goes.
std::string_view without_v_prefix(std::string_view text);

}  // namespace lv_app_lib::support
