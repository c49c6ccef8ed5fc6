#include "glyphs.hpp"

#include "lv_annotate/text_line.hpp"
#include "visible_outline.hpp"

namespace lv_annotate::raster {

void glyphs_centered(Canvas& canvas, const text::Face& face, std::string_view line, float size,
                     float centre_x, float baseline) {
  const float width = text::line_width(face, line, size);
  VisibleOutline outline(canvas, Canvas::kEdgeReach);
  text::add_line_outline(outline, face, line, size, centre_x - width / 2, baseline);
  if (!outline.path().empty()) canvas.fill_path(outline.path(), model::kOpaqueWhite);
}

void font_warning(std::vector<std::string>& warnings, bool& warned) {
  if (warned) return;
  warnings.emplace_back(kNoFontWarning);
  warned = true;
}

}  // namespace lv_annotate::raster
