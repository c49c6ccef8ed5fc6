// The lettering family: texts and numbered markers, drawn with the font set's face.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "../finish.hpp"
#include "../glyphs.hpp"
#include "../visible_outline.hpp"
#include "kinds.hpp"
#include "lv_annotate/text_line.hpp"
#include "number_rules.hpp"
#include "paths.hpp"

namespace lv_annotate::raster {
namespace {

constexpr float kLineHeight = 1.25f;  // in sizes

// Calls `each(line, index)` for every piece of the content between line feeds; an empty piece is a line
// of its own. Returns the number of lines.
template <class Each>
std::size_t for_each_line(std::string_view content, Each each) {
  std::size_t index = 0, start = 0;
  for (std::size_t end; (end = content.find('\n', start)) != std::string_view::npos; start = end + 1) {
    each(content.substr(start, end - start), index++);
  }
  // What follows the last line feed always counts, so empty content is one line and a text ending
  // in a line feed has an empty last line.
  each(content.substr(start), index++);
  return index;
}

}  // namespace

// Paints the background first, then gathers the outlines of all lines and finishes them as one
// shape. The font is checked before the numbers, so without a face even an invalid text gives
// Nothing.
DrawOutcome draw_text(DrawContext& ctx, const Annotation::Text& text) {
  const text::Face* face = ctx.fonts.drawing_face();
  if (!face) {
    font_warning(ctx.warnings, ctx.font_warned);
    return Nothing{};
  }
  if (!finite(text.position) || !std::isfinite(text.size) || !(text.size > 0)) {
    return Skipped{"invalid position or size"};
  }
  const Vec2 anchor = coordinates(text.position);
  if (!set_rotation(ctx.canvas, text.rotation, anchor.x, anchor.y)) return Skipped{"invalid rotation"};
  // Limited while still a double, so a huge size cannot overflow the float.
  const float s = static_cast<float>(std::min<double>(text.size, kMaxTextSize));

  if (text.background) {
    float widest = 0;
    const std::size_t lines = for_each_line(text.content, [&](std::string_view line, std::size_t) {
      widest = std::max(widest, text::line_width(*face, line, s));
    });
    // The 0.4 sizes are padding, half above and half below: two lines at size 20 give 50 + 8 = 58.
    const float height = static_cast<float>(lines) * kLineHeight * s + 0.4f * s;
    if (const auto box =
            rrect(anchor.x - 0.2f * s, anchor.y - 0.2f * s, widest + 0.4f * s, height, 0.25f * s)) {
      ctx.canvas.fill_path(*box, *text.background);
    }
  }
  // Worked out before the outline is gathered, because the outline is told how far the finish
  // reaches beyond the letters.
  const float halo = 0.12f * s, shadow = 0.06f * s;
  VisibleOutline outline(ctx.canvas, finish_reach(halo, shadow));
  for_each_line(text.content, [&](std::string_view line, std::size_t i) {
    // At size 20 and y 100 the baselines fall at 116, 141 and 166.
    const float baseline = anchor.y + 0.8f * s + static_cast<float>(i) * kLineHeight * s;
    text::add_line_outline(outline, *face, line, s, anchor.x, baseline);
  });
  // Content that leaves no outline, such as empty lines, skips the finish but still counts as
  // drawn.
  if (!outline.path().empty())
    ctx.canvas.finish(Finish::filled(outline.path(), text.color, text.outline, halo, shadow));
  return Drawn{};
}

// The disc is finished before the face is looked up, so a missing font costs only the number and
// the marker still counts as drawn.
DrawOutcome draw_marker(DrawContext& ctx, const Annotation::Marker& marker) {
  if (!finite(marker.position) || !counts_as_positive(marker.radius))
    return Skipped{"invalid position or radius"};
  const Vec2 centre = coordinates(marker.position);
  if (!set_rotation(ctx.canvas, marker.rotation, centre.x, centre.y)) return Skipped{"invalid rotation"};
  const float r = std::min(static_cast<float>(marker.radius), kMaxStrokeWidth);
  // Radius 10 gives a halo of 1.5 and a shadow of 0.8; radius 30 gives 3 and 2.4.
  ctx.canvas.finish(Finish::filled(Path::circle(centre.x, centre.y, r), marker.color, marker.outline,
                                   std::max(0.1f * r, 1.5f), 0.08f * r));
  const text::Face* face = ctx.fonts.drawing_face();
  if (!face) {
    font_warning(ctx.warnings, ctx.font_warned);
    return Drawn{};
  }
  // Radius 20 gives size 22, and the y passed on lies 8.36 below the centre.
  const float size = std::min(1.1f * r, kMaxTextSize);
  glyphs_centered(ctx.canvas, *face, fmt::format("{}", marker.number), size, centre.x,
                  centre.y + 0.38f * size);
  return Drawn{};
}

}  // namespace lv_annotate::raster
