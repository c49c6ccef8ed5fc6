/*
 * Resets the canvas transform and hands the annotation to the painter of its kind, whose outcome
 * is returned unchanged. The painters receive canvas, fonts and warning state as references in one
 * context, so what they change there reaches the caller. A redaction paints nothing here and gives
 * Nothing.
 */
#include "draw.hpp"

#include "kinds.hpp"
#include "lv_base/overloaded.hpp"

namespace lv_annotate::raster {

DrawOutcome draw(Canvas& canvas, const model::Annotation& annotation, const text::FontSet& fonts,
                 std::vector<std::string>& warnings, bool& font_warned) {
  // The arrow and pen painters set no transform, so a rotation left on this canvas by an earlier
  // annotation would turn them too.
  canvas.transform = Transform{};
  DrawContext ctx{canvas, fonts, warnings, font_warned};
  return std::visit(lv_base::Overloaded{
                        [&](const Annotation::Arrow& a) { return draw_arrow(ctx, a); },
                        [&](const Annotation::Rect& a) { return draw_rect(ctx, a); },
                        [&](const Annotation::Ellipse& a) { return draw_ellipse(ctx, a); },
                        [&](const Annotation::Text& a) { return draw_text(ctx, a); },
                        [&](const Annotation::Marker& a) { return draw_marker(ctx, a); },
                        [&](const Annotation::Stamp& a) { return draw_stamp(ctx, a); },
                        [&](const Annotation::Emoji& a) { return draw_emoji(ctx, a); },
                        [&](const Annotation::Highlight& a) { return draw_highlight(ctx, a); },
                        // Redactions are applied on their own pass and never come here.
                        [&](const Annotation::Redaction&) -> DrawOutcome { return Nothing{}; },
                        [&](const Annotation::Image& a) { return draw_image(ctx, a); },
                        [&](const Annotation::Pen& a) { return draw_pen(ctx, a); },
                    },
                    annotation.kind);
}

}  // namespace lv_annotate::raster
