#pragma once
// One painter per kind, in families: shapes (rect, ellipse, highlight), lines (arrow, pen), lettering
// (text, marker); stamps, emoji and pictures each have a file of their own.

#include <string>
#include <vector>

#include "../canvas.hpp"
#include "../outcome.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_annotate/font_set.hpp"

namespace lv_annotate::raster {

struct DrawContext {
  Canvas& canvas;
  const text::FontSet& fonts;
  std::vector<std::string>& warnings;
  bool& font_warned;
};

using model::Annotation;

DrawOutcome draw_rect(DrawContext& ctx, const Annotation::Rect& rect);
DrawOutcome draw_ellipse(DrawContext& ctx, const Annotation::Ellipse& ellipse);
DrawOutcome draw_highlight(DrawContext& ctx, const Annotation::Highlight& highlight);
DrawOutcome draw_arrow(DrawContext& ctx, const Annotation::Arrow& arrow);
DrawOutcome draw_pen(DrawContext& ctx, const Annotation::Pen& pen);
DrawOutcome draw_text(DrawContext& ctx, const Annotation::Text& text);
DrawOutcome draw_marker(DrawContext& ctx, const Annotation::Marker& marker);
DrawOutcome draw_stamp(DrawContext& ctx, const Annotation::Stamp& stamp);
DrawOutcome draw_emoji(DrawContext& ctx, const Annotation::Emoji& emoji);
DrawOutcome draw_image(DrawContext& ctx, const Annotation::Image& image);

}  // namespace lv_annotate::raster
