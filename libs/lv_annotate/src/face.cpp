#include "lv_annotate/face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace lv_annotate::text {

// FreeType objects are not safe to use from two threads at once (loading a glyph writes the face's
// glyph slot), so every read of a shared face takes its lock.
struct Face::Impl {
  FaceRecord record;
  std::vector<unsigned char> data;  // FreeType reads the font from here for the face's whole life
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  mutable std::mutex lock;
  // A face never changes, so a kept outline is never stale.
  std::unordered_map<std::uint32_t, std::vector<GlyphSegment>> outlines;
  std::size_t kept_segments = 0;

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

std::optional<std::vector<unsigned char>> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Collects FreeType's contour walk as segments that each carry their start point.
struct OutlineCollector {
  std::vector<GlyphSegment> segments;
  GlyphSegment::Vec current;

  static GlyphSegment::Vec vec(const FT_Vector* v) {
    return {static_cast<float>(v->x), static_cast<float>(v->y)};
  }
  static OutlineCollector& of(void* user) { return *static_cast<OutlineCollector*>(user); }

  static int move_to(const FT_Vector* to, void* user) {
    of(user).current = vec(to);
    return 0;
  }
  static int line_to(const FT_Vector* to, void* user) {
    auto& c = of(user);
    // FreeType ends every contour with a line back to its start, even when it is already there.
    if (vec(to) != c.current) c.add(GlyphSegment::Kind::line, {c.current, vec(to)});
    return 0;
  }
  static int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto& c = of(user);
    c.add(GlyphSegment::Kind::quadratic, {c.current, vec(control), vec(to)});
    return 0;
  }
  static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto& c = of(user);
    c.add(GlyphSegment::Kind::cubic, {c.current, vec(c1), vec(c2), vec(to)});
    return 0;
  }

  void add(GlyphSegment::Kind kind, std::initializer_list<GlyphSegment::Vec> points) {
    GlyphSegment segment{kind, {}};
    std::copy(points.begin(), points.end(), segment.points.begin());
    segments.push_back(segment);
    current = *(points.end() - 1);
  }
};

// The glyph's outline as the font draws it, unhinted and in font units; none when FreeType fails, which
// may be for want of memory and so need not happen again.
std::optional<std::vector<GlyphSegment>> read_outline(FT_Face face, std::uint32_t glyph) {
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return std::nullopt;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  static const FT_Outline_Funcs funcs{&OutlineCollector::move_to,
                                      &OutlineCollector::line_to,
                                      &OutlineCollector::conic_to,
                                      &OutlineCollector::cubic_to,
                                      0,
                                      0};
  OutlineCollector collector;
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &collector) != 0) return std::nullopt;
  return std::move(collector.segments);
}

}  // namespace

Face::Face(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Face::~Face() = default;

std::shared_ptr<const Face> load_face(const FaceRecord& record) {
  auto impl = std::make_unique<Face::Impl>();
  impl->record = record;
  auto data = read_file(record.path);
  if (!data || data->empty()) return nullptr;
  impl->data = std::move(*data);
  if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
  if (FT_New_Memory_Face(impl->library, impl->data.data(), static_cast<FT_Long>(impl->data.size()),
                         static_cast<FT_Long>(record.index), &impl->face) != 0) {
    impl->face = nullptr;
    return nullptr;
  }
  // Only outline fonts can be drawn at any size.
  if (!FT_IS_SCALABLE(impl->face)) return nullptr;
  return std::shared_ptr<const Face>(new Face(std::move(impl)));
}

const FaceRecord& Face::record() const { return impl_->record; }

std::uint16_t Face::units_per_em() const { return impl_->face->units_per_EM; }
int Face::ascent() const { return impl_->face->ascender; }
int Face::descent() const { return impl_->face->descender; }

Face::Extent Face::glyph_extent() const {
  const FT_BBox& box = impl_->face->bbox;
  return {static_cast<float>(box.xMin), static_cast<float>(box.yMin), static_cast<float>(box.xMax),
          static_cast<float>(box.yMax)};
}

std::uint32_t Face::glyph_of(char32_t character) const {
  std::lock_guard guard(impl_->lock);
  return FT_Get_Char_Index(impl_->face, character);
}

int Face::advance(std::uint32_t glyph) const {
  std::lock_guard guard(impl_->lock);
  FT_Fixed advance = 0;
  if (FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<int>(advance);
}

int Face::kerning(std::uint32_t left, std::uint32_t right) const {
  std::lock_guard guard(impl_->lock);
  if (!FT_HAS_KERNING(impl_->face)) return 0;
  FT_Vector kern{};
  if (FT_Get_Kerning(impl_->face, left, right, FT_KERNING_UNSCALED, &kern) != 0) return 0;
  return static_cast<int>(kern.x);
}

std::vector<GlyphSegment> Face::outline(std::uint32_t glyph) const {
  std::lock_guard guard(impl_->lock);
  if (const auto kept = impl_->outlines.find(glyph); kept != impl_->outlines.end()) return kept->second;
  std::optional<std::vector<GlyphSegment>> segments = read_outline(impl_->face, glyph);
  if (!segments) return {};
  const std::size_t cost = std::max<std::size_t>(segments->size(), 1);
  if (impl_->kept_segments + cost <= kMaxKeptSegments) {
    impl_->kept_segments += cost;
    impl_->outlines.emplace(glyph, *segments);
  }
  return std::move(*segments);
}

std::size_t Face::kept_segments() const {
  std::lock_guard guard(impl_->lock);
  return impl_->kept_segments;
}

}  // namespace lv_annotate::text
