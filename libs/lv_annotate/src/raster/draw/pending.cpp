// Kinds whose painters are not written yet: they paint nothing for now.
#include "kinds.hpp"

namespace lv_annotate::raster {

DrawOutcome draw_emoji(DrawContext&, const Annotation::Emoji&) { return Nothing{}; }
DrawOutcome draw_image(DrawContext&, const Annotation::Image&) { return Nothing{}; }

}  // namespace lv_annotate::raster
