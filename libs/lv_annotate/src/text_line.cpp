#include "lv_annotate/text_line.hpp"

#include <cmath>
#include <optional>

namespace lv_annotate::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the next character of UTF-8 text, advancing `pos`; a malformed sequence counts as one
// replacement character per bad byte.
char32_t next_character(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 1) return text[pos++];
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  pos += length;
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  return c;
}

// Pixels per font unit: the size is the em square's height; a face without units per em falls back on
// its ascent-to-descent height.
float scale(const Face& face, float size) {
  const int em = face.units_per_em() > 0 ? face.units_per_em() : face.ascent() - face.descent();
  return size / static_cast<float>(em);
}

// Walks the line's glyphs as both operations place them: carriage returns skipped, each glyph moved by
// the pair kerning with the one before. `place` gets the glyph and the pen position before it.
template <class Place>
float walk_glyphs(const Face& face, std::string_view line, float s, Place place) {
  float pen = 0;
  std::optional<std::uint32_t> previous;
  for (std::size_t pos = 0; pos < line.size();) {
    const char32_t character = next_character(line, pos);
    if (character == U'\r') continue;
    const std::uint32_t glyph = face.glyph_of(character);
    if (previous) pen += static_cast<float>(face.kerning(*previous, glyph)) * s;
    place(glyph, pen);
    pen += static_cast<float>(face.advance(glyph)) * s;
    previous = glyph;
  }
  return pen;
}

// Glyph segments meeting within this many pixels continue one contour.
constexpr float kJoinTolerance = 0.001f;

}  // namespace

float line_width(const Face& face, std::string_view line, float size) {
  return walk_glyphs(face, line, scale(face, size), [](std::uint32_t, float) {});
}

void add_line_outline(PathSink& path, const Face& face, std::string_view line, float size, float x,
                      float baseline) {
  const float s = scale(face, size);
  // Every glyph fits the face's extent; a face that claims none gives nothing to cut by.
  const Face::Extent extent = face.glyph_extent();
  const bool cut = extent.x_min < extent.x_max && extent.y_min < extent.y_max;
  walk_glyphs(face, line, s, [&](std::uint32_t glyph, float pen) {
    if (cut && !path.wants(x + pen + extent.x_min * s, baseline - extent.y_max * s,
                           x + pen + extent.x_max * s, baseline - extent.y_min * s)) {
      return;
    }
    const auto segments = face.outline(glyph);
    if (segments.empty()) return;
    const auto map = [&](GlyphSegment::Vec p) {
      return GlyphSegment::Vec{x + pen + p.x * s, baseline - p.y * s};
    };
    GlyphSegment::Vec last_end{};
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const GlyphSegment& segment = segments[i];
      const GlyphSegment::Vec start = map(segment.points[0]);
      if (i == 0) {
        path.move_to(start.x, start.y);
      } else if (std::abs(start.x - last_end.x) >= kJoinTolerance ||
                 std::abs(start.y - last_end.y) >= kJoinTolerance) {
        path.close();
        path.move_to(start.x, start.y);
      }
      const GlyphSegment::Vec p1 = map(segment.points[1]);
      switch (segment.kind) {
        case GlyphSegment::Kind::line:
          path.line_to(p1.x, p1.y);
          last_end = p1;
          break;
        case GlyphSegment::Kind::quadratic: {
          const GlyphSegment::Vec p2 = map(segment.points[2]);
          path.quad_to(p1.x, p1.y, p2.x, p2.y);
          last_end = p2;
          break;
        }
        case GlyphSegment::Kind::cubic: {
          const GlyphSegment::Vec p2 = map(segment.points[2]);
          const GlyphSegment::Vec p3 = map(segment.points[3]);
          path.cubic_to(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
          last_end = p3;
          break;
        }
      }
    }
    path.close();
  });
}

}  // namespace lv_annotate::text
