#pragma once
// Downloads, verifies and installs a found update: the package is streamed into a private file beside
// the installation, checked against its signature, unpacked from those same verified bytes into a
// private folder there, and put in place of the installation.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/https_get.hpp"
#include "support/installation.hpp"
#include "support/update_check.hpp"

namespace lv_app_lib::support {

// A package larger than this is not an update of this program.
inline constexpr std::uint64_t max_package_bytes = std::uint64_t{512} << 20;

// Told after every received chunk: the bytes so far, and the size the server announced.
using DownloadProgress = std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)>;

// `https` with the package's time limit. Answers the new program's path. The error is the text the user sees; on any error the installation
// is as it was.
std::expected<std::filesystem::path, std::string> install_update(const FoundUpdate& update,
                                                                  const Installation& installation,
                                                                  const HttpsOptions& https,
                                                                  const DownloadProgress& progress);

// {"downloaded", "total"}.
std::string progress_payload(std::uint64_t downloaded, std::optional<std::uint64_t> total);

}  // namespace lv_app_lib::support
