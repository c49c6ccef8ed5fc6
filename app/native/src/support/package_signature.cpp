/*
 * Accepts an update package when its signature verifies and names the announced version.
 * verify_package decodes key and signature from base64 to text, passes them with the package to
 * verify_minisign, then reads the version from the trusted comment which that call returns. The
 * first failing step ends the check with its message.
 */
#include "support/package_signature.hpp"

#include <fmt/format.h>

#include <optional>

#include "lv_base/base64.hpp"
#include "lv_base/utf8.hpp"
#include "support/minisign.hpp"

namespace lv_app_lib::support {
namespace {

std::expected<std::string, std::string> decoded_text(std::string_view base64, std::string_view what) {
  auto bytes = lv_base::base64_decode(base64);
  if (!bytes) return std::unexpected(fmt::format("the {} is not valid base64 text", what));
  std::string text(bytes->begin(), bytes->end());
  // The decoded bytes are themselves a text file that is split into lines later, so invalid UTF-8
  // is refused here.
  if (!lv_base::utf8::is_valid(text)) {
    return std::unexpected(fmt::format("the {} {:?} is not text; expected a valid base64 string", what, base64));
  }
  return text;
}

// The value of the tab-separated "version:" field.
std::optional<std::string_view> signed_version(std::string_view trusted_comment) {
  // Takes one field per pass. With "timestamp:1", a tab and "version:1.2.3", the first pass moves
  // past the tab and the second returns "1.2.3". The first version field wins, and the returned
  // view points into the argument's text.
  while (true) {
    const std::size_t tab = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, tab);
    if (field.starts_with("version:")) return field.substr(8);
    if (tab == std::string_view::npos) return std::nullopt;
    trusted_comment.remove_prefix(tab + 1);
  }
}

// Compares parsed versions rather than text, after dropping a leading v; a text that does not
// parse counts as different.
bool same_version(std::string_view signed_text, const SemVer& announced) {
  const std::string_view bare = without_v_prefix(signed_text);
  auto parsed = parse_semver(bare);
  return parsed && *parsed == announced;
}

}  // namespace

std::expected<void, std::string> verify_package(std::span<const unsigned char> package, std::string_view pubkey_base64,
                                                std::string_view signature_base64, const SemVer& announced) {
  auto key = decoded_text(pubkey_base64, "update public key");
  if (!key) return std::unexpected(key.error());
  auto signature = decoded_text(signature_base64, "update signature");
  if (!signature) return std::unexpected(signature.error());
  auto trusted_comment = verify_minisign(package, *key, *signature);
  if (!trusted_comment) return std::unexpected(trusted_comment.error());
  const auto version = signed_version(*trusted_comment);
  if (!version) return std::unexpected(std::string("the update signature does not name the version it was made for"));
  if (!same_version(*version, announced)) {
    return std::unexpected(fmt::format(
        "The update was signed for version {} but the update endpoint announced version {}. The endpoint response "
        "may have been tampered with to force installing a different release.",
        *version, to_string(announced)));
  }
  return {};
}

}  // namespace lv_app_lib::support
