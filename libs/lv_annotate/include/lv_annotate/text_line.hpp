#pragma once
// One line of annotation text: its width, and its glyphs as outlines to fill. One glyph per character,
// left to right, moved only by the face's pair kerning: no shaping, no ligatures, no fallback face.
// Callers split text at line feeds and call these once per line; carriage returns are skipped.
//
// `size` is the height of the em square in pixels. The pen advances exactly as line_width adds up, so a
// line outlined from (centre - width / 2) is centred on the centre.

#include <string_view>

#include "lv_annotate/face.hpp"
#include "lv_annotate/path_sink.hpp"

namespace lv_annotate::text {

float line_width(const Face& face, std::string_view line, float size);

// Appends the closed contours of the line's glyphs, the pen starting at `x` on the baseline `baseline`.
// The caller fills the finished path with the nonzero rule. A glyph whose box within the face's extent
// the path does not want (PathSink::wants) is left out; the pen still moves past it.
void add_line_outline(PathSink& path, const Face& face, std::string_view line, float size, float x,
                      float baseline);

}  // namespace lv_annotate::text
