#pragma once
// White text centred on a point (marker numbers, stamp letters), and the one warning about missing
// fonts that a render call gives however much text it had to leave out.

#include <string>
#include <string_view>
#include <vector>

#include "canvas.hpp"
#include "lv_annotate/face.hpp"

namespace lv_annotate::raster {

// Text is never drawn larger than this, so one annotation cannot ask for glyphs of any size.
inline constexpr float kMaxTextSize = 2000;

// One line of text in opaque white, centred on `centre_x`, on the baseline `baseline`.
void glyphs_centered(Canvas& canvas, const text::Face& face, std::string_view line, float size,
                     float centre_x, float baseline);

inline constexpr std::string_view kNoFontWarning = "no font available: text and marker numbers skipped";

// Adds the missing-font warning once per render call: `warned` is the call's flag.
void font_warning(std::vector<std::string>& warnings, bool& warned);

}  // namespace lv_annotate::raster
