#include "lv_folder/natural_order.hpp"

#include <glib.h>

#include <optional>

#include "lv_base/utf8.hpp"

namespace lv_folder {
namespace {

constexpr char32_t kCapitalIWithDot = U'\u0130';

// The characters of a name after Unicode lower-casing, read one at a time without building a copy.
// Lower-casing maps one character to one, except U+0130, which becomes "i" and a combining dot.
class LoweredChars {
 public:
  explicit LoweredChars(std::string_view text) : text_(text) {}

  std::optional<char32_t> peek() const {
    if (pos_ >= text_.size()) return std::nullopt;
    const char32_t c = lv_base::utf8::next(text_, pos_).first;
    if (c == kCapitalIWithDot) return in_expansion_ ? U'\u0307' : U'i';
    return static_cast<char32_t>(g_unichar_tolower(c));
  }

  void advance() {
    const auto [c, length] = lv_base::utf8::next(text_, pos_);
    if (c == kCapitalIWithDot && !in_expansion_) {
      in_expansion_ = true;
      return;
    }
    in_expansion_ = false;
    pos_ += length;
  }

  void skip_white_space() {
    while (auto c = peek()) {
      if (!lv_base::utf8::is_white_space(*c)) return;
      advance();
    }
  }

  bool at_digit() const {
    auto c = peek();
    return c && *c >= U'0' && *c <= U'9';
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool in_expansion_ = false;
};

// Runs that start with "0" read as fractions: the first differing digit decides, a shorter run first.
std::weak_ordering compare_left_aligned(LoweredChars& a, LoweredChars& b) {
  for (;;) {
    const bool da = a.at_digit(), db = b.at_digit();
    if (!da && !db) return std::weak_ordering::equivalent;
    if (!da) return std::weak_ordering::less;
    if (!db) return std::weak_ordering::greater;
    if (auto order = *a.peek() <=> *b.peek(); order != 0) return order;
    a.advance();
    b.advance();
  }
}

// Other runs read as whole numbers: the longer run is the larger, equal lengths by the first difference.
std::weak_ordering compare_right_aligned(LoweredChars& a, LoweredChars& b) {
  std::weak_ordering first_difference = std::weak_ordering::equivalent;
  for (;;) {
    const bool da = a.at_digit(), db = b.at_digit();
    if (!da && !db) return first_difference;
    if (!da) return std::weak_ordering::less;
    if (!db) return std::weak_ordering::greater;
    if (first_difference == 0) first_difference = *a.peek() <=> *b.peek();
    a.advance();
    b.advance();
  }
}

}  // namespace

std::weak_ordering compare_names(std::string_view left, std::string_view right) {
  LoweredChars a(left), b(right);
  for (;;) {
    a.skip_white_space();
    b.skip_white_space();
    const auto ca = a.peek(), cb = b.peek();
    if (!ca && !cb) return std::weak_ordering::equivalent;
    if (!ca) return std::weak_ordering::less;
    if (!cb) return std::weak_ordering::greater;
    if (a.at_digit() && b.at_digit()) {
      const bool fraction = *ca == U'0' || *cb == U'0';
      const auto order = fraction ? compare_left_aligned(a, b) : compare_right_aligned(a, b);
      if (order != 0) return order;
      continue;
    }
    if (auto order = *ca <=> *cb; order != 0) return order;
    a.advance();
    b.advance();
  }
}

}  // namespace lv_folder
