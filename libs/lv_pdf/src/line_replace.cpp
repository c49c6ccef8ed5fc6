/*
 * Swaps retyped lines into a page's content. For each edit, apply finds the text runs that showed
 * the old line, marks them for blanking, covers the line with a rectangle when they do not add up
 * to it exactly, and has LineWriter draw the new text. The cuts go into the patch's content, while
 * rectangles and new text gather in a separate string together with the standard fonts it names.
 * Edits run in order and share the marks, so a run taken by one edit is not offered to the next.
 */
#include "line_replace.hpp"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "content.hpp"
#include "fonts.hpp"
#include "lv_base/utf8.hpp"
#include "page_objects.hpp"
#include "simple_encodings.hpp"
#include "text_runs.hpp"

namespace lv_pdf::text {
namespace {

std::u32string characters(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto [c, length] = lv_base::utf8::next(utf8, i);
    out.push_back(c);
    i += length;
  }
  return out;
}

// Empty text counts as blank too.
bool blank(std::u32string_view text) {
  for (const char32_t c : text) {
    if (!lv_base::utf8::is_white_space(c)) return false;
  }
  return true;
}

bool contains_any(const std::string& name, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (name.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The standard Type1 font closest to the line's own: its family from the fixed-pitch and serif flags
// or the name, bold and italic from the edit, the italic flag or the name.
std::string standard_font(const FontInfo& own, const LineEdit& edit) {
  const std::string name = lower(own.base_font);
  int family = 2;  // Courier, Times, Helvetica
  // The order of the tests matters: "mono" wins over "sans", and "sans" is tried before "serif" so
  // that a name like "SansSerif" gives Helvetica, even when the serif flag is set.
  if (own.flags & 1 || contains_any(name, {"courier", "mono", "consolas", "menlo", "typewriter"})) {
    family = 0;
  } else if (contains_any(name, {"sans", "arial", "helvetica", "calibri", "verdana"})) {
    family = 2;
  } else if (own.flags & 2 || contains_any(name, {"times", "serif", "georgia", "garamond", "palatino",
                                                  "minion", "cambria", "century", "roman", "book"})) {
    family = 1;
  }
  const bool bold = edit.bold || contains_any(name, {"bold", "black", "heavy", "demi"});
  const bool italic = own.flags & 64 || edit.italic || contains_any(name, {"italic", "oblique"});
  static constexpr const char* names[3][4] = {
      {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
      {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
      {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}};
  // Bold adds 1 and italic 2, so a bold italic serif line picks column 3, Times-BoldItalic.
  return names[family][(bold ? 1 : 0) + (italic ? 2 : 0)];
}

std::string literal_string(std::string_view bytes) {
  std::string out = "(";
  for (const char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    if (b == '(' || b == ')' || b == '\\') {
      out += '\\';
      out += b;
    } else if (u < 0x20 || u >= 0x7F) {
      // Always three octal digits, so a digit that follows is not read into the escape: byte 7 and
      // then "1" gives \0071.
      out += fmt::format("\\{:03o}", u);
    } else {
      out += b;
    }
  }
  return out + ")";
}

std::string hex_string(std::string_view bytes) {
  std::string out = "<";
  for (const char b : bytes) out += fmt::format("{:02X}", static_cast<unsigned char>(b));
  return out + ">";
}

// The new line in the font's own codes, when the font can write every character of it. A subset or
// Type0 font only reuses codes the page shows, since its other glyphs may not be in the file.
std::optional<std::string> own_codes(const FontInfo& font, std::u32string_view text) {
  std::string codes;
  for (const char32_t c : text) {
    const auto* from = &font.encoded;
    // A complete simple font tries its encoding first and falls back to codes seen on the page.
    if (font.two_byte || font.subset || !from->contains(c)) from = &font.seen;
    const auto found = from->find(c);
    // One missing character rejects the whole line, so a line is never split between two fonts.
    if (found == from->end()) return std::nullopt;
    codes += found->second;
  }
  return codes;
}

// NaN and infinity have no form in a content stream, so they are written as 0.
std::string number(double value) { return content_number(std::isfinite(value) ? value : 0); }

std::string color(const std::array<std::uint8_t, 3>& rgb) {
  return fmt::format("{} {} {} rg\n", number(rgb[0] / 255.0), number(rgb[1] / 255.0), number(rgb[2] / 255.0));
}

// Builds the drawing for one page over all its edits. It keeps references to the placement and the
// counters, so both must outlive it. Its coordinates are in the page's own user space, so the
// result has to be drawn in the page's initial graphics state.
class LineWriter {
 public:
  LineWriter(QPDF& pdf, QPDFObjectHandle page, const Placement& placement, TextCounters& counters)
      : pdf_(pdf), placement_(placement), counters_(counters) {
    auto resources = inherited(page, "/Resources");
    if (resources && resources->isDictionary() && resources->getKey("/Font").isDictionary()) {
      taken_ = resources->getKey("/Font").getKeys();
    }
    // scale_ is page units per picture pixel along a text line: a 612-unit width shown in 1224
    // pixels gives 0.5. Using the vector's length keeps this right on turned pages, and the floor
    // prevents division by zero.
    const double a = placement.a / placement.width, b = placement.b / placement.width;
    scale_ = std::max(std::hypot(a, b), 1e-9);
    // With the scale divided out, only direction is left: 1 0 0 1 on an upright page with square
    // pixels, 0 1 -1 0 after one quarter turn. The size goes into Tf instead.
    text_matrix_ = {a / scale_, b / scale_, placement.c / placement.height / scale_,
                    placement.d / placement.height / scale_};
  }

  // The inverse of Placement::map, used to compare run origins with the edit's pixel measures. A
  // page box without area has no inverse and gives none. On a 612 by 792 page shown at 1224 by
  // 1584, the point (306, 396) comes back as (612, 792).
  std::optional<Point> picture_point(Point p) const {
    const Placement& m = placement_;
    const double det = m.a * m.d - m.c * m.b;
    if (std::abs(det) < 1e-12 || !std::isfinite(det)) return std::nullopt;
    const double u = (m.d * (p.x - m.e) - m.c * (p.y - m.f)) / det;
    const double v = (m.a * (p.y - m.f) - m.b * (p.x - m.e)) / det;
    return Point{m.width * u, (1 - v) * m.height};
  }

  void cover(const LineEdit& edit) {
    const PixelBox& box = edit.box;
    const Point corners[] = {placement_.map(box.x, box.y), placement_.map(box.x + box.width, box.y),
                             placement_.map(box.x + box.width, box.y + box.height),
                             placement_.map(box.x, box.y + box.height)};
    // All four corners are mapped, so the path follows the page's rotation. The q and Q keep the
    // paper colour from reaching what is drawn next.
    extra += "q\n" + color(edit.paper);
    for (int i = 0; i < 4; ++i)
      extra += fmt::format("{} {} {}\n", number(corners[i].x), number(corners[i].y), i == 0 ? "m" : "l");
    extra += "f\nQ\n";
  }

  void draw(const LineEdit& edit, std::u32string_view text, const std::string& own_name,
            const FontInfo* own) {
    std::string font_name = own_name, shown;
    // Without a known font, or with a character it cannot write, the whole line goes to a standard
    // font.
    if (const auto codes = own ? own_codes(*own, text) : std::nullopt) {
      shown = own->two_byte ? hex_string(*codes) : literal_string(*codes);
    } else {
      ++counters_.standard_font;
      font_name = standard_resource(standard_font(own ? *own : FontInfo{}, edit));
      std::string bytes;
      for (const char32_t c : text) {
        // A tab is written as a space and not counted as lost. Other characters outside WinAnsi
        // become "?" and are counted.
        const auto code = c == U'\t' ? std::optional<unsigned char>(' ') : win_ansi_code(c);
        if (!code) ++counters_.lost_chars;
        bytes.push_back(static_cast<char>(code.value_or('?')));
      }
      shown = literal_string(bytes);
    }
    const Point at = placement_.map(edit.x, edit.baseline);
    extra +=
        "q\n" + color(edit.color) + "BT\n" + fmt::format("{} {} Tf\n", font_name, number(edit.size * scale_));
    // Tracking is a fraction of the size, while Tc wants page units: 0.05 at 24 pixels and scale
    // 0.5 gives 0.6. NaN and negligible values leave the spacing alone.
    if (std::isfinite(edit.tracking) && std::abs(edit.tracking) > 1e-6) {
      extra += fmt::format("{} Tc\n", number(edit.tracking * edit.size * scale_));
    }
    extra +=
        fmt::format("{} {} {} {} {} {} Tm\n{} Tj\nET\nQ\n", number(text_matrix_[0]), number(text_matrix_[1]),
                    number(text_matrix_[2]), number(text_matrix_[3]), number(at.x), number(at.y), shown);
  }

  std::string extra;
  std::vector<std::pair<std::string, QPDFObjectHandle>> fonts;

 private:
  // One font object per standard font per page, under the first "LvrF<n>" the page's fonts leave free.
  std::string standard_resource(const std::string& base_font) {
    // Later lines in the same standard font reuse the first one's resource name and object.
    if (const auto found = registry_.find(base_font); found != registry_.end()) return found->second;
    std::string resource;
    do resource = fmt::format("/LvrF{}", next_number_++);
    while (taken_.contains(resource));
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
    dict.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + base_font));
    // Must stay WinAnsi, because draw encodes the text for these fonts with win_ansi_code.
    dict.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
    fonts.emplace_back(resource, pdf_.makeIndirectObject(dict));
    registry_.emplace(base_font, resource);
    return resource;
  }

  QPDF& pdf_;
  const Placement& placement_;
  TextCounters& counters_;
  std::set<std::string> taken_;
  std::map<std::string, std::string> registry_;  // standard font name -> resource name
  int next_number_ = 1;
  double scale_ = 1e-9;
  std::array<double, 4> text_matrix_{};
};

}  // namespace

// Spells out ligatures and also drops white space, so a line matches however its spaces were
// produced: U+FB03 between "o" and "ce" compares equal to "office".
std::u32string text_ligatures(std::u32string_view text) {
  std::u32string out;
  for (const char32_t c : text) {
    switch (c) {
      case 0xFB00: out += U"ff"; break;
      case 0xFB01: out += U"fi"; break;
      case 0xFB02: out += U"fl"; break;
      case 0xFB03: out += U"ffi"; break;
      case 0xFB04: out += U"ffl"; break;
      default:
        if (!lv_base::utf8::is_white_space(c)) out.push_back(c);
    }
  }
  return out;
}

TextPatch apply(QPDF& pdf, QPDFObjectHandle page, std::string_view content, const Placement& placement,
                const std::vector<LineEdit>& edits, TextCounters& counters) {
  FontTable fonts = font_table(page);
  PageText shown = collect_runs(content, fonts);
  // Without font information, each new line is drawn in a standard font.
  if (!shown.parsed) fonts = {};
  LineWriter writer(pdf, page, placement, counters);
  std::vector<bool> used(shown.runs.size(), false);

  for (const LineEdit& edit : edits) {
    ++counters.tried;
    const std::u32string target = text_ligatures(characters(edit.original));
    // At size 20, a run's baseline may be 6 pixels off, and its start may lie up to 12 pixels
    // outside the box on either side.
    const double tolerance = 0.3 * edit.size, reach = 0.6 * edit.size;
    std::vector<std::size_t> candidates;
    std::u32string joined;
    for (std::size_t i = 0; i < shown.runs.size(); ++i) {
      const Run& run = shown.runs[i];
      if (used[i] || blank(run.text)) continue;
      const auto at = writer.picture_point(run.origin);
      // The comparisons are negated so that a NaN position is rejected, not accepted.
      if (!at || !(std::abs(at->y - edit.baseline) <= tolerance) || !(at->x >= edit.box.x - reach) ||
          !(at->x <= edit.box.x + edit.box.width + reach)) {
        continue;
      }
      const std::u32string normal = text_ligatures(run.text);
      // A run that holds more than the old line is passed over, since blanking it would remove
      // other text as well.
      if (target.find(normal) == std::u32string::npos) continue;
      candidates.push_back(i);
      joined += normal;
    }
    // Matching pieces are blanked even when they do not make up the whole line; the rectangle then
    // hides what remains.
    for (const std::size_t i : candidates) used[i] = true;
    // Pieces are joined in run order: "Hel" then "lo" equals "Hello", but "lo" then "Hel" does
    // not, nor does a line shown twice. Those cases get the rectangle.
    if (!candidates.empty() && joined == target) {
      ++counters.in_place;
    } else {
      ++counters.covered;
      writer.cover(edit);
    }

    const std::u32string text = characters(edit.text);
    if (blank(text)) continue;
    // The first matching run decides the font for the whole new line. Without a match the name is
    // empty and a standard font is used.
    const std::string own_name = candidates.empty() ? std::string() : shown.runs[candidates.front()].font;
    const auto own = fonts.info.find(own_name);
    writer.draw(edit, text, own_name, own == fonts.info.end() ? nullptr : &own->second);
  }

  TextPatch patch{std::string(content), std::move(writer.extra), std::move(writer.fonts)};
  // With nothing blanked, the content goes back byte for byte.
  if (std::ranges::find(used, true) == used.end()) return patch;
  // Every blanked operation is replaced by the bytes that show nothing in its place; everything else is
  // kept as written.
  std::string spliced;
  spliced.reserve(content.size());
  std::size_t from = 0;
  // Relies on blanks[i] belonging to runs[i], and on the blanked ranges running forward without
  // overlap. With 100 bytes and a blank from 40 to 55, the result is bytes 0 to 39, the
  // replacement, then bytes 55 to 99.
  for (std::size_t i = 0; i < shown.runs.size(); ++i) {
    if (!used[i]) continue;
    const Blank& blank = shown.blanks[i];
    spliced.append(content.substr(from, blank.start - from));
    spliced += blank.replacement;
    from = blank.end;
  }
  spliced.append(content.substr(from));
  patch.content = std::move(spliced);
  return patch;
}

}  // namespace lv_pdf::text
