/*
 * Verifies a minisign signature in two steps with one public key. Both file texts are split into
 * lines, decoded from base64 and checked for size and algorithm letters before bytes are copied
 * into fixed arrays. verify_minisign then compares key ids, checks the signature over the message
 * or its hash, and finally the global signature over signature and comment. The trusted comment
 * reaches the caller after both checks pass; a failure returns an error text instead.
 */
#include "support/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "lv_base/base64.hpp"

namespace lv_app_lib::support {
namespace {

constexpr std::size_t key_id_bytes = 8;
constexpr std::string_view trusted_prefix = "trusted comment: ";

struct PublicKey {
  std::array<unsigned char, key_id_bytes> id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

struct Signature {
  bool prehashed;
  std::array<unsigned char, key_id_bytes> key_id;
  std::array<unsigned char, crypto_sign_BYTES> signature;
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature;
};

// The views point into text, which must outlive them. A line feed at the very end adds no empty
// line, while empty lines in between are kept, so line positions stay as in the file.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// No bounds check here: the callers compare the exact decoded size first, so at + N stays inside
// bytes.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& out, const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), N, out.begin());
}

std::expected<PublicKey, std::string> read_public_key(std::string_view file) {
  const auto lines = lines_of(file);
  const auto bytes = lines.size() >= 2 ? lv_base::base64_decode(lines[1]) : std::nullopt;
  // With fewer than two lines bytes is empty, and the test stops before lines[0] is read. The
  // decoded size must be exactly 42: 2 algorithm letters, 8 bytes of key id, 32 of key.
  if (!bytes || !lines[0].starts_with("untrusted comment:") || bytes->size() != 2 + key_id_bytes + crypto_sign_PUBLICKEYBYTES ||
      (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::unexpected(std::string("the update public key is not a minisign public key"));
  }
  PublicKey key{};
  copy_into(key.id, *bytes, 2);
  copy_into(key.key, *bytes, 2 + key_id_bytes);
  return key;
}

std::expected<Signature, std::string> read_signature(std::string_view file) {
  const auto lines = lines_of(file);
  const auto malformed = [] { return std::unexpected(std::string("the update signature is not a minisign signature")); };
  // The count is tested first because the later tests index the lines: untrusted comment,
  // signature, trusted comment, global signature.
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(trusted_prefix)) {
    return malformed();
  }
  const auto bytes = lv_base::base64_decode(lines[1]);
  const auto global = lv_base::base64_decode(lines[3]);
  // The signature line holds 74 bytes: 2 letters, 8 of key id, 64 of signature. The global
  // signature has no header, just its 64 bytes.
  if (!bytes || bytes->size() != 2 + key_id_bytes + crypto_sign_BYTES || (*bytes)[0] != 'E' ||
      ((*bytes)[1] != 'd' && (*bytes)[1] != 'D') || !global || global->size() != crypto_sign_BYTES) {
    return malformed();
  }
  Signature signature{};
  signature.prehashed = (*bytes)[1] == 'D';
  copy_into(signature.key_id, *bytes, 2);
  copy_into(signature.signature, *bytes, 2 + key_id_bytes);
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  copy_into(signature.global_signature, *global, 0);
  return signature;
}

}  // namespace

std::expected<std::string, std::string> verify_minisign(std::span<const unsigned char> message,
                                                        std::string_view public_key_file,
                                                        std::string_view signature_file) {
  // sodium_init gives 1 when the library is already set up, so repeated calls pass; a negative
  // value is the failure.
  if (sodium_init() < 0) return std::unexpected(std::string("the signature checker could not be set up"));
  auto key = read_public_key(public_key_file);
  if (!key) return std::unexpected(key.error());
  auto signature = read_signature(signature_file);
  if (!signature) return std::unexpected(signature.error());
  // Comparing the ids first tells a wrong key apart from a changed package; both would fail the
  // signature check below.
  if (signature->key_id != key->id) {
    return std::unexpected(std::string("the update was signed with another key than the configured one"));
  }
  // Declared outside the branch because signed_bytes may view it until the check below is done.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  std::span<const unsigned char> signed_bytes = message;
  if (signature->prehashed) {
    crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
    signed_bytes = hash;
  }
  if (crypto_sign_verify_detached(signature->signature.data(), signed_bytes.data(), signed_bytes.size(),
                                  key->key.data()) != 0) {
    return std::unexpected(std::string("the update package does not match its signature"));
  }
  // The trusted comment is signed together with the signature, so neither can be swapped alone.
  std::vector<unsigned char> global_message(signature->signature.begin(), signature->signature.end());
  // The order belongs to the signed data: 64 raw signature bytes, then the comment without its
  // prefix.
  global_message.insert(global_message.end(), signature->trusted_comment.begin(), signature->trusted_comment.end());
  if (crypto_sign_verify_detached(signature->global_signature.data(), global_message.data(), global_message.size(),
                                  key->key.data()) != 0) {
    return std::unexpected(std::string("the trusted comment of the update signature does not match its signature"));
  }
  return std::move(signature->trusted_comment);
}

}  // namespace lv_app_lib::support
