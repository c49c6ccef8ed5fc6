#pragma once
// A font face held in memory: the whole font file copied into an owned buffer and parsed once, read
// for the metrics and outlines that annotation text needs. A face is read-only to its users and may be
// shared by any number of concurrent renders. It keeps the glyph outlines it has read, a few MB at most.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lv_annotate::text {

enum class FaceStyle { normal, italic, oblique };

// A face as the font database lists it: enough to choose it by family and weight and to load it.
struct FaceRecord {
  std::vector<std::string> families;  // every family name the face answers to
  std::uint16_t weight = 400;         // OpenType weight class: 400 regular, 700 bold
  std::uint16_t stretch = 5;          // 1 ultra-condensed ... 5 normal ... 9 ultra-expanded
  FaceStyle style = FaceStyle::normal;
  std::string path;
  std::uint32_t index = 0;  // the face's index within a font collection
};

// One piece of a glyph outline, in font units with y upwards. `points[0]` is where the segment starts;
// a line uses two points, a quadratic three, a cubic four.
struct GlyphSegment {
  enum class Kind { line, quadratic, cubic };
  struct Vec {
    float x = 0;
    float y = 0;
    friend bool operator==(const Vec&, const Vec&) = default;
  };
  Kind kind = Kind::line;
  std::array<Vec, 4> points{};
  friend bool operator==(const GlyphSegment&, const GlyphSegment&) = default;
};

class Face {
 public:
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // The listing the face was loaded from (family names and reported weight).
  const FaceRecord& record() const;

  // Unscaled metrics, in font units.
  std::uint16_t units_per_em() const;  // 0 when the face does not give one
  int ascent() const;
  int descent() const;  // negative below the baseline
  // The box every glyph outline of the face fits in, in font units with y upwards (the font's own
  // claim); all zero when the font gives none.
  struct Extent {
    float x_min = 0;
    float y_min = 0;
    float x_max = 0;
    float y_max = 0;
  };
  Extent glyph_extent() const;

  // The glyph of a character; 0, the face's missing-glyph shape, when the face lacks it.
  std::uint32_t glyph_of(char32_t character) const;
  int advance(std::uint32_t glyph) const;
  // The kerning of a glyph pair from the face's kerning table; 0 when it has none for the pair.
  int kerning(std::uint32_t left, std::uint32_t right) const;
  // Empty for a glyph with no outline (a space), and for one the face cannot read.
  std::vector<GlyphSegment> outline(std::uint32_t glyph) const;

  // Outlines are kept once read, since texts repeat their glyphs; up to this many segments in all (under
  // 3 MB), so that text running through a large font's glyphs does not hold on to all of them. An
  // outline without segments counts as one.
  static constexpr std::size_t kMaxKeptSegments = 64 * 1024;
  std::size_t kept_segments() const;

 private:
  friend std::shared_ptr<const Face> load_face(const FaceRecord& record);
  struct Impl;
  explicit Face(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Copies the font file at `record.path` and parses its face `record.index`; null when the file cannot be
// read or does not parse as a font.
std::shared_ptr<const Face> load_face(const FaceRecord& record);

}  // namespace lv_annotate::text
