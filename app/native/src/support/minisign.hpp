#pragma once
// minisign signatures checked with libsodium: Ed25519 over the file itself (legacy "Ed") or over its
// BLAKE2b-512 hash ("ED"), and the global signature over the signature and its trusted comment, which
// is what makes the trusted comment trustworthy.

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace lv_app_lib::support {

// Checks `message` against the signature file text with the public-key file text and answers the
// verified trusted comment (without its "trusted comment: " prefix). The error says what failed.
std::expected<std::string, std::string> verify_minisign(std::span<const unsigned char> message,
                                                        std::string_view public_key_file,
                                                        std::string_view signature_file);

}  // namespace lv_app_lib::support
