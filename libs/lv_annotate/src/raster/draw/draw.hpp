#pragma once
// Paints one annotation that is not a redaction onto the canvas and says how it went. The canvas
// transform is reset first; each kind sets its rotation itself.

#include <string>
#include <vector>

#include "../canvas.hpp"
#include "../outcome.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_annotate/font_set.hpp"

namespace lv_annotate::raster {

// `warnings` is the render call's list; `font_warned` its flag for the missing-font warning.
DrawOutcome draw(Canvas& canvas, const model::Annotation& annotation, const text::FontSet& fonts,
                 std::vector<std::string>& warnings, bool& font_warned);

}  // namespace lv_annotate::raster
