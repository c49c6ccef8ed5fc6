#pragma once
// Whether an update package is what its release announced: signed by the configured key, and signed
// for the announced version. A signature without a version could be replayed to serve any older
// signed package as newer, so it is refused.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "support/semver.hpp"

namespace lv_app_lib::support {

// The key and the signature are base64 text of a minisign public-key file and signature file. The
// error is the text the user sees.
std::expected<void, std::string> verify_package(std::span<const unsigned char> package, std::string_view pubkey_base64,
                                                std::string_view signature_base64, const SemVer& announced);

}  // namespace lv_app_lib::support
