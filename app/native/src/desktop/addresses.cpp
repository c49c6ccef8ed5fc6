/*
 * Decides whether an address may be opened and cuts a mail address down to its permitted fields.
 * openable_url checks the scheme first and then every character; mail_fields_kept rebuilds the
 * query from the fields that kept_field accepts. Neither calls the other, so a caller that needs
 * both guarantees must call both.
 */
#include "desktop/addresses.hpp"

#include <array>
#include <cstddef>
#include <optional>

#include "lv_base/utf8.hpp"

namespace lv_app_lib::commands {
namespace {

constexpr std::string_view mail_scheme = "mailto:";

bool has_scheme_and_more(std::string_view address, std::string_view scheme) {
  return address.size() > scheme.size() && address.starts_with(scheme);
}

bool refused_character(char32_t c) {
  return lv_base::utf8::is_white_space(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == U'"';
}

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Empty rather than 0, so that a bad digit differs from the digit "0".
  return std::nullopt;
}

// The field name as the mail program reads it: percent escapes decoded, ASCII letters in lower case.
std::string field_name(std::string_view encoded) {
  std::string name;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    // An escape needs two characters after the percent sign; a cut-off or non-hex one stays as
    // literal text. In "%42cc" the digits give 4 * 16 + 2 = 66, which is "B", and the name becomes
    // "bcc".
    if (c == '%' && i + 2 < encoded.size()) {
      auto high = hex_value(encoded[i + 1]);
      auto low = hex_value(encoded[i + 2]);
      if (high && low) {
        c = static_cast<char>(*high * 16 + *low);
        i += 2;
      }
    }
    // Folding follows decoding, so an escaped capital is lowered too.
    name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return name;
}

bool kept_field(std::string_view field) {
  static constexpr std::array<std::string_view, 5> kept{"to", "cc", "bcc", "subject", "body"};
  // The split comes before decoding, so an escaped "=" stays part of the name and prevents a
  // match. Without any "=" the whole field is the name.
  const std::string name = field_name(field.substr(0, field.find('=')));
  for (std::string_view allowed : kept) {
    if (name == allowed) return true;
  }
  return false;
}

}  // namespace

bool openable_url(std::string_view address) {
  if (!has_scheme_and_more(address, "https://") && !has_scheme_and_more(address, "http://") &&
      !has_scheme_and_more(address, mail_scheme)) {
    return false;
  }
  for (std::size_t i = 0; i < address.size();) {
    auto [c, length] = lv_base::utf8::next(address, i);
    // A malformed byte reads as U+FFFD, which would pass: refuse it here (overlong forms among them).
    const bool malformed = c == lv_base::utf8::kReplacement && length == 1;
    if (malformed || refused_character(c)) return false;
    i += length;
  }
  return true;
}

std::string mail_fields_kept(std::string_view address) {
  if (!address.starts_with(mail_scheme)) return std::string(address);
  const std::size_t query = address.find('?');
  if (query == std::string_view::npos) return std::string(address);
  std::string kept(address.substr(0, query));
  // Becomes "&" after the first kept field: "mailto:a@b?attach=x&cc=c&body=hi" gives
  // "mailto:a@b?cc=c&body=hi". If nothing is kept, no "?" remains.
  char separator = '?';
  std::string_view rest = address.substr(query + 1);
  while (true) {
    const std::size_t end = rest.find('&');
    std::string_view field = rest.substr(0, end);
    if (!field.empty() && kept_field(field)) {
      kept.push_back(separator);
      // Appended as written; the decoded name serves only for the comparison.
      kept.append(field);
      separator = '&';
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return kept;
}

}  // namespace lv_app_lib::commands
