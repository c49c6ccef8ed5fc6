#pragma once
// Asks the update endpoints for the release description and decides whether it names a newer release
// for this platform.

#include <chrono>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lv_base/json_read.hpp"
#include "support/https_get.hpp"
#include "support/release.hpp"
#include "support/semver.hpp"

namespace lv_app_lib::support {

// What the updater works with: the configured endpoints and key, the running version, and how to reach
// the network.
struct UpdaterSetup {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string current_version;
  HttpsOptions https;  // its time limit is the release description's
  // The package is far larger than the release description.
  std::chrono::milliseconds package_time_limit = std::chrono::minutes(30);
};

// A newer release for this platform, kept whole until it is installed.
struct FoundUpdate {
  SemVer version;
  SemVer current_version;
  std::optional<std::string> notes;
  Package package;
  std::string pubkey;
};

// A release description larger than this is not one.
inline constexpr std::uint64_t max_release_bytes = 1 << 20;

// None when the endpoint answers 204 or names a release that is not newer. The error is the text the
// user sees; each failure on the way is also logged.
std::expected<std::optional<FoundUpdate>, std::string> check_for_update(const UpdaterSetup& setup);

// {"version", "currentVersion", "notes"}.
lv_base::json::Json update_info(const FoundUpdate& found);

}  // namespace lv_app_lib::support
