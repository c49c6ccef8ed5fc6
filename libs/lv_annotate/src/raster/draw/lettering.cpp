// The lettering family: texts and numbered markers, drawn with the font set's face.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "../finish.hpp"
#include "../glyphs.hpp"
#include "kinds.hpp"
#include "lv_annotate/text_line.hpp"
#include "number_rules.hpp"
#include "paths.hpp"

namespace lv_annotate::raster {
namespace {

constexpr float kLineHeight = 1.25f;  // in sizes

std::vector<std::string_view> lines_of(std::string_view content) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = content.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.push_back(content.substr(start, end - start));
  }
  lines.push_back(content.substr(start));
  return lines;
}

}  // namespace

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
  const float s = static_cast<float>(std::min<double>(text.size, kMaxTextSize));
  const std::vector<std::string_view> lines = lines_of(text.content);

  if (text.background) {
    float widest = 0;
    for (const std::string_view line : lines) widest = std::max(widest, text::line_width(*face, line, s));
    const float height = static_cast<float>(lines.size()) * kLineHeight * s + 0.4f * s;
    if (const auto box =
            rrect(anchor.x - 0.2f * s, anchor.y - 0.2f * s, widest + 0.4f * s, height, 0.25f * s)) {
      ctx.canvas.fill_path(*box, *text.background);
    }
  }
  Path outline;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float baseline = anchor.y + 0.8f * s + static_cast<float>(i) * kLineHeight * s;
    text::add_line_outline(outline, *face, lines[i], s, anchor.x, baseline);
  }
  if (!outline.empty())
    ctx.canvas.finish(Finish::filled(outline, text.color, text.outline, 0.12f * s, 0.06f * s));
  return Drawn{};
}

DrawOutcome draw_marker(DrawContext& ctx, const Annotation::Marker& marker) {
  if (!finite(marker.position) || !counts_as_positive(marker.radius))
    return Skipped{"invalid position or radius"};
  const Vec2 centre = coordinates(marker.position);
  if (!set_rotation(ctx.canvas, marker.rotation, centre.x, centre.y)) return Skipped{"invalid rotation"};
  const float r = std::min(static_cast<float>(marker.radius), kMaxStrokeWidth);
  ctx.canvas.finish(Finish::filled(Path::circle(centre.x, centre.y, r), marker.color, marker.outline,
                                   std::max(0.1f * r, 1.5f), 0.08f * r));
  const text::Face* face = ctx.fonts.drawing_face();
  if (!face) {
    font_warning(ctx.warnings, ctx.font_warned);
    return Drawn{};
  }
  const float size = std::min(1.1f * r, kMaxTextSize);
  glyphs_centered(ctx.canvas, *face, fmt::format("{}", marker.number), size, centre.x,
                  centre.y + 0.38f * size);
  return Drawn{};
}

}  // namespace lv_annotate::raster
