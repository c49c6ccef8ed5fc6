/*
 * Turns the source of a /ToUnicode CMap into ranges of codes and answers lookups in them. The
 * lexer hands out views, so its tokens last only as long as the input, while the finished map owns
 * its texts. Parsing takes entries from the bfchar and bfrange sections alone; each becomes a
 * range with a start text or an index into the lists. The lookup relies on the final sort by first
 * code.
 */
#include "to_unicode.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace lv_pdf::text {
namespace {

struct CmapToken {
  enum class Kind { hex, word, open, close, end } kind = Kind::end;
  std::string_view text;  // for hex, the digits between < and >
};

class CmapLexer {
 public:
  explicit CmapLexer(std::string_view data) : data_(data) {}

  CmapToken next() {
    while (pos_ < data_.size()) {
      const char c = data_[pos_];
      if (c == '%') {
        while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') {
        ++pos_;
      } else {
        break;
      }
    }
    // Asked again at the end, this gives the end token again, so a list cut off by the end of
    // input stops both loops in parse().
    if (pos_ >= data_.size()) return {};
    const char c = data_[pos_];
    if (c == '[') return ++pos_, CmapToken{CmapToken::Kind::open, {}};
    if (c == ']') return ++pos_, CmapToken{CmapToken::Kind::close, {}};
    if (c == '<' && pos_ + 1 < data_.size() && data_[pos_ + 1] != '<') {
      const std::size_t end = data_.find('>', pos_ + 1);
      // An unclosed string runs to the end of the data, and the position then stays there rather
      // than going one past it.
      const std::size_t stop = end == std::string_view::npos ? data_.size() : end;
      const std::string_view digits = data_.substr(pos_ + 1, stop - pos_ - 1);
      pos_ = stop == data_.size() ? stop : stop + 1;
      return {CmapToken::Kind::hex, digits};
    }
    // Takes one byte before looking for a delimiter, so a stray > or the first < of << becomes a
    // word of its own and the scan moves on.
    const std::size_t start = pos_++;
    while (pos_ < data_.size() && !std::isspace(static_cast<unsigned char>(data_[pos_])) &&
           std::string_view("[]<>/%").find(data_[pos_]) == std::string_view::npos) {
      ++pos_;
    }
    return {CmapToken::Kind::word, data_.substr(start, pos_ - start)};
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Characters that are no hexadecimal digits are skipped, and an odd last digit counts as followed
// by 0: 414 gives the bytes 41 40.
std::string hex_bytes(std::string_view digits) {
  std::string bytes;
  int high = -1;
  for (const char c : digits) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) bytes.push_back(static_cast<char>(high * 16));
  return bytes;
}

// A source code of at most four bytes as a number; longer codes are no codes of any font we read.
bool code_of(const CmapToken& token, std::uint32_t& value) {
  if (token.kind != CmapToken::Kind::hex) return false;
  const std::string bytes = hex_bytes(token.text);
  if (bytes.empty() || bytes.size() > 4) return false;
  value = 0;
  // Without the cast a byte from 0x80 up would be sign-extended where char is signed, overwriting
  // the bytes before it.
  for (const char b : bytes) value = (value << 8) | static_cast<unsigned char>(b);
  return true;
}

}  // namespace

std::u32string utf16_text(std::string_view bytes) {
  std::u32string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t unit =
        (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low =
          (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    text.push_back(unit >= 0xD800 && unit <= 0xDFFF ? char32_t{0xFFFD} : unit);
  }
  return text;
}

ToUnicode ToUnicode::parse(std::string_view cmap) {
  ToUnicode map;
  CmapLexer lexer(cmap);
  enum class Section { none, bfchar, bfrange } section = Section::none;
  std::vector<CmapToken> pending;
  for (CmapToken token = lexer.next(); token.kind != CmapToken::Kind::end; token = lexer.next()) {
    if (token.kind == CmapToken::Kind::word) {
      if (token.text == "beginbfchar")
        section = Section::bfchar;
      else if (token.text == "beginbfrange")
        section = Section::bfrange;
      else if (token.text == "endbfchar" || token.text == "endbfrange")
        section = Section::none;
      // Any word drops a half-read entry, so it cannot shift the pairing of what follows. The
      // counts before beginbfchar are words too and are not used.
      pending.clear();
      continue;
    }
    if (section == Section::none) continue;
    if (section == Section::bfchar) {
      pending.push_back(token);
      if (pending.size() < 2) continue;
      std::uint32_t code = 0;
      if (code_of(pending[0], code) && pending[1].kind == CmapToken::Kind::hex) {
        map.ranges_.push_back({code, code, utf16_text(hex_bytes(pending[1].text))});
      }
      pending.clear();
      continue;
    }
    // bfrange: low, high, then a start text or an array of texts, one per code.
    if (pending.size() < 2) {
      pending.push_back(token);
      continue;
    }
    std::uint32_t low = 0, high = 0;
    // A range that runs backwards (or wraps) maps nothing.
    const bool ordered = code_of(pending[0], low) && code_of(pending[1], high) && low <= high;
    pending.clear();
    if (token.kind == CmapToken::Kind::open) {
      std::vector<std::u32string> texts;
      // The list is read even when its range is refused, or its texts would be taken for the codes
      // of the next entries.
      for (token = lexer.next(); token.kind == CmapToken::Kind::hex; token = lexer.next()) {
        texts.push_back(utf16_text(hex_bytes(token.text)));
      }
      // A short list maps the codes it names.
      if (ordered && !texts.empty()) {
        // With <0301> <0311> and two texts, 0x10 is not below 2, so the range ends at 0x302.
        // Comparing the difference first keeps the sum below high, so it cannot wrap.
        const std::uint32_t last =
            high - low < texts.size() ? high : low + static_cast<std::uint32_t>(texts.size() - 1);
        map.lists_.push_back(std::move(texts));
        map.ranges_.push_back({low, last, {}, map.lists_.size() - 1});
      }
      // The inner loop has already taken this word, so the outer one will not see it.
      if (token.kind == CmapToken::Kind::word && token.text == "endbfrange") section = Section::none;
    } else if (token.kind == CmapToken::Kind::hex && ordered) {
      std::u32string start = utf16_text(hex_bytes(token.text));
      if (!start.empty()) map.ranges_.push_back({low, high, std::move(start)});
    }
  }
  // Kept in writing order among equal first codes: the lookup walks back, so the one written last wins.
  std::ranges::stable_sort(map.ranges_, {}, &Range::low);
  return map;
}

std::optional<std::u32string> ToUnicode::text(std::uint32_t code) const {
  auto it = std::ranges::upper_bound(ranges_, code, {}, &Range::low);
  // Ranges can nest (a bfchar inside a bfrange); look back past the ones that end before the code, a
  // bounded number of steps so that a pathological map cannot make every lookup linear.
  for (int steps = 0; it != ranges_.begin() && steps < 64; ++steps) {
    --it;
    if (it->high < code) continue;
    // In bounds, as parse() cut the range to the length of its list.
    if (it->listed != SIZE_MAX) return lists_[it->listed][code - it->low];
    std::u32string text = it->start;
    const char32_t last = text.back() + (code - it->low);
    // Counting up may leave the valid characters: U+D7FF plus 1 is a surrogate and reads as
    // U+FFFD.
    text.back() = last > 0x10FFFF || (last >= 0xD800 && last <= 0xDFFF) ? char32_t{0xFFFD} : last;
    return text;
  }
  return std::nullopt;
}

}  // namespace lv_pdf::text
